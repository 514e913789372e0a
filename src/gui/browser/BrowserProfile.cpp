#include "gui/browser/BrowserProfile.h"

#include "gui/browser/CookieBridge.h"
#include "net/CookieStore.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

namespace gui {
namespace {

QPointer<QWebEngineProfile>& Profile() {
    static QPointer<QWebEngineProfile> profile;
    return profile;
}

} // namespace

QWebEngineProfile* SharedBrowserProfile() {
    QPointer<QWebEngineProfile>& profile = Profile();
    if (!profile) {
        // No storage name: an off-the-record profile. The application is its parent only as a
        // last resort; BrowserProfileScope ends it earlier.
        profile = new QWebEngineProfile(QCoreApplication::instance());
        profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        profile->setSpellCheckEnabled(false);
        // Asked on the browser's network thread for every cookie read or written.
        profile->cookieStore()->setCookieFilter(
            [](const QWebEngineCookieStore::FilterRequest& request) {
                return !request.thirdParty;
            });
        new CookieBridge(profile->cookieStore(), net::CookieStore::instance(), profile);
    }
    return profile;
}

bool SharedBrowserProfileExists() {
    return !Profile().isNull();
}

BrowserProfileScope::~BrowserProfileScope() {
    delete Profile().data();
}

} // namespace gui
