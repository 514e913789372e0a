#pragma once
// The HTML views of pages 开始 and 帮助: 超文本浏览框1 shows the news page, 超文本浏览框2 the
// help page. An empty address setting shows the program's own page instead: its start page and
// its user guide, compiled into the program.
//
// The view keeps to its own site: a link that leaves it (another scheme, host or port than the
// page shown first), or one that asks for a new window, opens in the desktop's default browser
// when it is a web address (OpenWebAddress); any other link leaving the site goes nowhere.

#include <QUrl>
#include <QWebEngineView>

#include <string>

class QWebEngineProfile;

namespace gui {

class OwnPageView : public QWebEngineView {
    Q_OBJECT
public:
    enum class Page { News, Help };

    // `address` is the setting (GBK); a null profile: the program's shared one.
    OwnPageView(Page page, const std::string& address, QWidget* parent = nullptr,
                QWebEngineProfile* profile = nullptr);

    // The address shown first: the setting, or the program's own page.
    QUrl home() const { return home_; }
    static QUrl OwnPage(Page page);

private:
    QUrl home_;
};

} // namespace gui
