#pragma once
// A configured news or help page (the news_page / help_page setting) in a web view of the
// browser engine.
//
// The view keeps to its own site: no navigation of the page leaves it, be it a link, a redirect,
// a script or a form sent (another host, or another scheme or port than the page shown first,
// but for the same host's secure address). A link that leaves it, or one that asks for a new
// window, opens in the desktop's default browser when it is a web address (http, https) and
// the user asked for it: followed within a few seconds of the user's own click or key in the
// view (one link per click), and for a new window one the browser engine counts as the user's
// too. A page's script alone opens nothing outside; any other way off the site goes nowhere.

#include <QUrl>
#include <QWebEngineView>

#include <chrono>
#include <optional>

class QWebEngineProfile;

namespace gui {

class RemotePageView : public QWebEngineView {
    Q_OBJECT
public:
    // Shows `home`; a null profile: the program's shared one.
    explicit RemotePageView(const QUrl& home, QWidget* parent = nullptr,
                            QWebEngineProfile* profile = nullptr);
    ~RemotePageView() override;

    QUrl home() const { return home_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether the user clicked or typed in the view lately; a true answer uses that up.
    bool takeUserActivation();

    const QUrl home_;
    std::optional<std::chrono::steady_clock::time_point> lastInput_;
};

} // namespace gui
