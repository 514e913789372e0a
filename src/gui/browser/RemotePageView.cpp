#include "gui/browser/RemotePageView.h"

#include "gui/DesktopOpener.h"
#include "gui/browser/BrowserProfile.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineSettings>

#include <functional>

namespace gui {
namespace {

// How long a click or key of the user counts for a link it may have started, as long as the
// browser engine lets a page act on a user's gesture.
constexpr std::chrono::seconds kActivationLifetime(5);

// `url` lies on the site of `home`: the same scheme, host and port, or the same host's secure
// address on its default port.
bool SameSite(const QUrl& url, const QUrl& home) {
    if (url.host().compare(home.host(), Qt::CaseInsensitive) != 0)
        return false;
    if (url.scheme() == home.scheme() && url.port() == home.port())
        return true;
    return url.scheme() == QLatin1String("https") && url.port(443) == 443;
}

// A page that keeps every navigation of its main frame (a link, a redirect, a script, a form)
// to the site of `home`; only a link the user clicked (or chose with Enter) goes outside, to
// the desktop.
class SiteBoundPage : public QWebEnginePage {
public:
    SiteBoundPage(QWebEngineProfile* profile, const QUrl& home, std::function<bool()> userAsked,
                  QObject* parent)
        : QWebEnginePage(profile, parent), home_(home), userAsked_(std::move(userAsked)) {
        // A link of a scheme the browser does not know is not handed to the desktop.
        settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
        connect(this, &QWebEnginePage::newWindowRequested,
                [this](QWebEngineNewWindowRequest& request) {
                    if (request.isUserInitiated() && userAsked_())
                        OpenWebAddress(request.requestedUrl());
                });
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (!isMainFrame || SameSite(url, home_))
            return true;
        if (type == NavigationTypeLinkClicked && userAsked_())
            OpenWebAddress(url);
        return false;
    }

private:
    const QUrl home_;
    const std::function<bool()> userAsked_;
};

bool IsUserInput(const QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
    case QEvent::TouchEnd:
        return true;
    case QEvent::KeyPress: {
        const int key = static_cast<const QKeyEvent*>(event)->key();
        return key != Qt::Key_Shift && key != Qt::Key_Control && key != Qt::Key_Alt &&
               key != Qt::Key_Meta;
    }
    default:
        return false;
    }
}

} // namespace

RemotePageView::RemotePageView(const QUrl& home, QWidget* parent, QWebEngineProfile* profile)
    : QWebEngineView(parent), home_(home) {
    // The input reaches the engine's own widget inside the view, which the view does not see.
    qApp->installEventFilter(this);
    setPage(new SiteBoundPage(
        profile ? profile : SharedBrowserProfile(), home_, [this] { return takeUserActivation(); },
        this));
    setUrl(home_);
}

RemotePageView::~RemotePageView() {
    qApp->removeEventFilter(this);
}

bool RemotePageView::eventFilter(QObject* watched, QEvent* event) {
    if (IsUserInput(event) && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget == this || isAncestorOf(widget))
            lastInput_ = std::chrono::steady_clock::now();
    }
    return QWebEngineView::eventFilter(watched, event);
}

bool RemotePageView::takeUserActivation() {
    const bool recent =
        lastInput_ && std::chrono::steady_clock::now() - *lastInput_ <= kActivationLifetime;
    lastInput_.reset();
    return recent;
}

} // namespace gui
