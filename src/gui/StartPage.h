#pragma once
// Page 开始 of the main window: the introduction text and the news page view.

#include <QWidget>

#include <string>

class QPlainTextEdit;

namespace gui {

class PageView;

class StartPage : public QWidget {
    Q_OBJECT
public:
    // `newsAddress`: the news_page setting (GBK); empty shows the program's own start page.
    explicit StartPage(const std::string& newsAddress, QWidget* parent = nullptr);

    PageView* newsView() const { return newsView_; }

private:
    QPlainTextEdit* introduction_ = nullptr;
    PageView* newsView_ = nullptr;
};

} // namespace gui
