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

bool SameSite(const QUrl& a, const QUrl& b) {
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port() == b.port();
}

// A page that keeps link clicks to the site of `home` and sends the others outside when the
// user asked for them.
class SiteBoundPage : public QWebEnginePage {
public:
    SiteBoundPage(QWebEngineProfile* profile, const QUrl& home, std::function<bool()> userAsked,
                  QObject* parent)
        : QWebEnginePage(profile, parent), home_(home), userAsked_(std::move(userAsked)) {
        // A link of a scheme the browser does not know is not handed to the desktop.
        settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
        connect(this, &QWebEnginePage::newWindowRequested, [](QWebEngineNewWindowRequest& request) {
            if (request.isUserInitiated())
                OpenWebAddress(request.requestedUrl());
        });
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (type == NavigationTypeLinkClicked && isMainFrame && !SameSite(url, home_)) {
            if (userAsked_())
                OpenWebAddress(url);
            return false;
        }
        return true;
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
