#pragma once
// Page 开始 of the main window: the introduction text and the news page view.

#include <QWidget>

class QPlainTextEdit;
class QUrl;
class QWebEngineView;

namespace gui {

class StartPage : public QWidget {
    Q_OBJECT
public:
    explicit StartPage(QWidget* parent = nullptr);

    QWebEngineView* newsView() const { return newsView_; }
    void showNews(const QUrl& address);

private:
    QPlainTextEdit* introduction_ = nullptr;
    QWebEngineView* newsView_ = nullptr;
};

} // namespace gui
