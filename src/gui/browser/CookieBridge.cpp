#include "gui/browser/CookieBridge.h"

#include "gui/browser/CookieIdentity.h"

#include <QDateTime>
#include <QNetworkCookie>
#include <QUrl>
#include <QWebEngineCookieStore>

#include <vector>

namespace gui {

CookieBridge::CookieBridge(QWebEngineCookieStore* browserCookies, net::CookieStore& engineCookies,
                           QObject* parent)
    : QObject(parent), browser_(browserCookies), engine_(engineCookies) {
    connect(browser_, &QWebEngineCookieStore::cookieAdded, this, &CookieBridge::browserAdded);
    connect(browser_, &QWebEngineCookieStore::cookieRemoved, this, &CookieBridge::browserRemoved);
    // Called on whatever thread changed the engine's store: one copy is queued to this thread
    // for any number of changes that arrive before it runs.
    engine_.setChangeListener([this, queued = copyQueued_] {
        if (!queued->exchange(true))
            QMetaObject::invokeMethod(this, &CookieBridge::copyEngineChanges, Qt::QueuedConnection);
    });
    copyEngineChanges();
}

CookieBridge::~CookieBridge() {
    // Once this returns no engine thread is inside the listener, and none calls it again.
    engine_.setChangeListener({});
}

net::StoredCookie CookieBridge::FromBrowser(const QNetworkCookie& cookie) {
    net::StoredCookie stored;
    QString domain = cookie.domain();
    stored.includeSubdomains = domain.startsWith('.');
    if (stored.includeSubdomains)
        domain.remove(0, 1);
    stored.domain = domain.toLower().toStdString();
    stored.path = cookie.path().isEmpty() ? std::string("/") : cookie.path().toStdString();
    stored.secure = cookie.isSecure();
    stored.httpOnly = cookie.isHttpOnly();
    if (!cookie.isSessionCookie()) {
        const qint64 seconds = cookie.expirationDate().toSecsSinceEpoch();
        stored.expires = seconds > 0 ? seconds : 1;
    }
    stored.name = cookie.name().toStdString();
    stored.value = cookie.value().toStdString();
    return stored;
}

QNetworkCookie CookieBridge::ToBrowser(const net::StoredCookie& stored) {
    QNetworkCookie cookie(QByteArray::fromStdString(stored.name),
                          QByteArray::fromStdString(stored.value));
    // A cookie of its host alone carries no domain: the browser takes the origin's host.
    if (stored.includeSubdomains)
        cookie.setDomain(QString::fromStdString("." + stored.domain));
    cookie.setPath(QString::fromStdString(stored.path));
    cookie.setSecure(stored.secure);
    cookie.setHttpOnly(stored.httpOnly);
    if (stored.expires > 0)
        cookie.setExpirationDate(QDateTime::fromSecsSinceEpoch(stored.expires));
    return cookie;
}

QUrl CookieBridge::OriginOf(const net::StoredCookie& stored) {
    // The browser takes a secure cookie only from a secure address.
    return QUrl(QString::fromStdString((stored.secure ? "https://" : "http://") + stored.domain +
                                       stored.path));
}

void CookieBridge::browserAdded(const QNetworkCookie& cookie) {
    const net::StoredCookie stored = FromBrowser(cookie);
    // A cookie the engine cannot hold stays the browser's own; it is not agreed on, so a later
    // copy from the engine leaves it alone.
    if (engine_.putCookie(stored))
        agreed_[CookieKey(stored)] = stored;
}

void CookieBridge::browserRemoved(const QNetworkCookie& cookie) {
    net::StoredCookie stored = FromBrowser(cookie);
    const auto agreed = agreed_.find(CookieKey(stored));
    // A removal of an older version (the browser replacing a cookie the engine sent) is not
    // passed on: the newer version stays on both sides.
    if (agreed == agreed_.end() || !SameCookieData(agreed->second, stored))
        return;
    agreed_.erase(agreed);
    stored.expires = 1; // an expiry in the past removes it
    engine_.putCookie(stored);
}

void CookieBridge::copyEngineChanges() {
    copyQueued_->store(false);
    std::map<std::string, net::StoredCookie> current;
    for (net::StoredCookie& cookie : engine_.list())
        current.emplace(CookieKey(cookie), std::move(cookie));
    for (const auto& [key, cookie] : current) {
        const auto agreed = agreed_.find(key);
        if (agreed != agreed_.end() && SameCookieData(agreed->second, cookie))
            continue;
        agreed_[key] = cookie;
        browser_->setCookie(ToBrowser(cookie), OriginOf(cookie));
    }
    std::vector<std::string> gone;
    for (const auto& [key, cookie] : agreed_) {
        if (current.find(key) == current.end()) {
            browser_->deleteCookie(ToBrowser(cookie), OriginOf(cookie));
            gone.push_back(key);
        }
    }
    for (const std::string& key : gone)
        agreed_.erase(key);
}

} // namespace gui
