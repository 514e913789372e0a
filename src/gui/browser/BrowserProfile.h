#pragma once
// The one browser profile of the program, shared by every view (the login window, the hidden
// page loader, the start and help pages), so a login in one view counts in all of them.
//
// The profile keeps nothing on disk: it is off the record (no cookie, cache or history files),
// and its cookies are mirrored into the engine's cookie store (CookieBridge), whose cookie file
// is the one place cookies are kept between runs. Session cookies live until the program ends.

class QWebEngineProfile;

namespace gui {

// Made on first use, after QApplication exists; it lives as long as the application object.
QWebEngineProfile* SharedBrowserProfile();

} // namespace gui
