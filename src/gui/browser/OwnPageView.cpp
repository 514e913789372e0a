#include "gui/browser/OwnPageView.h"

#include "gui/DesktopOpener.h"
#include "gui/browser/BrowserProfile.h"
#include "text/Gbk.h"

#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineSettings>

namespace gui {
namespace {

bool SameSite(const QUrl& a, const QUrl& b) {
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port() == b.port();
}

// A page that keeps link clicks to the site of `home` and sends the others outside.
class SiteBoundPage : public QWebEnginePage {
public:
    SiteBoundPage(QWebEngineProfile* profile, const QUrl& home, QObject* parent)
        : QWebEnginePage(profile, parent), home_(home) {
        // A link of a scheme the browser does not know is not handed to the desktop.
        settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
        connect(this, &QWebEnginePage::newWindowRequested, [](QWebEngineNewWindowRequest& request) {
            OpenWebAddress(request.requestedUrl());
        });
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (type == NavigationTypeLinkClicked && isMainFrame && !SameSite(url, home_)) {
            OpenWebAddress(url);
            return false;
        }
        return true;
    }

private:
    const QUrl home_;
};

} // namespace

OwnPageView::OwnPageView(Page page, const std::string& address, QWidget* parent,
                         QWebEngineProfile* profile)
    : QWebEngineView(parent) {
    setObjectName(page == Page::News ? QStringLiteral("超文本浏览框1")
                                     : QStringLiteral("超文本浏览框2"));
    const QString setting = QString::fromStdString(text::GbkToUtf8(address)).trimmed();
    home_ = setting.isEmpty() ? OwnPage(page) : QUrl(setting, QUrl::TolerantMode);
    setPage(new SiteBoundPage(profile ? profile : SharedBrowserProfile(), home_, this));
    setUrl(home_);
}

QUrl OwnPageView::OwnPage(Page page) {
    return QUrl(page == Page::News ? QStringLiteral("qrc:/pages/start.html")
                                   : QStringLiteral("qrc:/pages/guide.html"));
}

} // namespace gui
