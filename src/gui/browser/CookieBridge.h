#pragma once
// One cookie jar for the browser views and the engine's requests: the browser profile's cookie
// store and net::CookieStore mirror each other both ways. A cookie a page sets in a view is
// sent by the next engine request; a cookie an engine request receives is sent by the views.
//
// Both sides keep their cookies in memory; the engine's cookie file is the only place a cookie
// is kept between runs. The bridge remembers what both sides agree on, so that a cookie copied
// to one side and reported back by it is not copied again. Lives on the user-interface thread.

#include "net/CookieStore.h"

#include <QObject>

#include <atomic>
#include <map>
#include <memory>
#include <string>

class QNetworkCookie;
class QUrl;
class QWebEngineCookieStore;

namespace gui {

class CookieBridge : public QObject {
    Q_OBJECT
public:
    // Copies the engine's cookies into the browser at once, and every change from then on.
    CookieBridge(QWebEngineCookieStore* browserCookies, net::CookieStore& engineCookies,
                 QObject* parent = nullptr);
    ~CookieBridge() override;

    CookieBridge(const CookieBridge&) = delete;
    CookieBridge& operator=(const CookieBridge&) = delete;

    // The cookie as each side writes it (exposed for tests).
    static net::StoredCookie FromBrowser(const QNetworkCookie& cookie);
    static QNetworkCookie ToBrowser(const net::StoredCookie& cookie);
    // The address the browser is told a cookie comes from.
    static QUrl OriginOf(const net::StoredCookie& cookie);

private:
    void browserAdded(const QNetworkCookie& cookie);
    void browserRemoved(const QNetworkCookie& cookie);
    void copyEngineChanges();

    QWebEngineCookieStore* browser_;
    net::CookieStore& engine_;
    std::map<std::string, net::StoredCookie> agreed_; // by domain, path and name
    // Set while a copy of the engine's changes waits in the event queue.
    std::shared_ptr<std::atomic<bool>> copyQueued_ = std::make_shared<std::atomic<bool>>(false);
};

} // namespace gui
