#pragma once
// The one browser profile of the program, shared by every view (the login window, the hidden
// page loader, a configured news or help page), so a login in one view counts in all of them.
//
// Making the profile starts the browser engine and its helper processes, so it is made on
// first need only: the program's own pages do without it. It keeps nothing on disk: it is off
// the record (no cookie, cache or history files), and its cookies are mirrored into the
// engine's cookie store (CookieBridge), whose cookie file is the one place cookies are kept
// between runs. Session cookies live until the program ends. Cookies of third parties (hosts
// of another site than the page's) are neither taken nor sent.

class QWebEngineProfile;

namespace gui {

// Made on first use, after QApplication exists.
QWebEngineProfile* SharedBrowserProfile();

// Whether the shared profile has been made, and so the browser engine started.
bool SharedBrowserProfileExists();

// The profile lives no longer than this object, which main() holds from after the application
// object until after the window: every page goes before the profile, and the profile before
// the browser engine shuts down with the application.
class BrowserProfileScope {
public:
    BrowserProfileScope() = default;
    ~BrowserProfileScope();
    BrowserProfileScope(const BrowserProfileScope&) = delete;
    BrowserProfileScope& operator=(const BrowserProfileScope&) = delete;
};

} // namespace gui
