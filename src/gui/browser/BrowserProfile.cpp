#include "gui/browser/BrowserProfile.h"

#include "gui/browser/CookieBridge.h"
#include "net/CookieStore.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWebEngineProfile>

namespace gui {

QWebEngineProfile* SharedBrowserProfile() {
    static QPointer<QWebEngineProfile> profile;
    if (!profile) {
        // No storage name: an off-the-record profile.
        profile = new QWebEngineProfile(QCoreApplication::instance());
        profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        profile->setSpellCheckEnabled(false);
        new CookieBridge(profile->cookieStore(), net::CookieStore::instance(), profile);
    }
    return profile;
}

} // namespace gui
