#pragma once
// The program's own pages, its start page and its user guide (compiled in), in a Qt text view:
// they need no browser engine. Headings, paragraphs, lists, tables and links show as the pages
// write them, in the part of their style sheet that Qt's rich text knows.
//
// A link to one of the program's own pages, or to a place in one, is followed in the view; a
// web address (http, https) opens in the desktop's browser; any other link goes nowhere. The
// view reads nothing but the program's own pages: no local file, no network, no script.

#include <QTextBrowser>
#include <QUrl>

namespace gui {

class OwnPageView : public QTextBrowser {
    Q_OBJECT
public:
    // `page`: one of the program's own pages ("qrc:/pages/...").
    explicit OwnPageView(const QUrl& page, QWidget* parent = nullptr);

    QUrl home() const { return home_; }
    // The program's own pages only; anything else gives nothing.
    QVariant loadResource(int type, const QUrl& name) override;

    static bool IsOwnPage(const QUrl& address);

private:
    void follow(const QUrl& link);

    const QUrl home_;
};

} // namespace gui
