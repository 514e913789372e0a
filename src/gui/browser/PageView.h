#pragma once
// The HTML views of pages 开始 and 帮助: 超文本浏览框1 shows the news page, 超文本浏览框2 the
// help page. With the address setting empty (the default) the view shows the program's own
// page, its start page or its user guide, in a text view (OwnPageView) that needs no browser
// engine. A configured address gets a web view (RemotePageView), made when the view is first
// shown: the browser engine starts when such a page is looked at, not before.

#include <QUrl>
#include <QWidget>

#include <string>

class QWebEngineProfile;

namespace gui {

class OwnPageView;
class RemotePageView;

class PageView : public QWidget {
    Q_OBJECT
public:
    enum class Page { News, Help };

    // `address` is the setting (GBK); a null profile: the program's shared one.
    PageView(Page page, const std::string& address, QWidget* parent = nullptr,
             QWebEngineProfile* profile = nullptr);

    // The address shown first: the setting, or the program's own page.
    QUrl home() const { return home_; }
    static QUrl OwnPage(Page page);

    // The view that shows the page: the text view of an own page; the web view of a configured
    // one, none until it is first shown.
    OwnPageView* ownView() const { return own_; }
    RemotePageView* remoteView() const { return remote_; }

    void back();
    void forward();
    void reload();
    void goHome();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void place(QWidget* view);

    QUrl home_;
    QWebEngineProfile* profile_;
    OwnPageView* own_ = nullptr;
    RemotePageView* remote_ = nullptr;
};

} // namespace gui
