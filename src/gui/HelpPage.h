#pragma once
// Page 帮助 of the main window: the help page view under a small navigation tool bar.

#include <QUrl>
#include <QWidget>

class QToolBar;
class QWebEngineView;

namespace gui {

class HelpPage : public QWidget {
    Q_OBJECT
public:
    explicit HelpPage(QWidget* parent = nullptr);

    QWebEngineView* helpView() const { return helpView_; }
    void showHelp(const QUrl& address);

private:
    QToolBar* toolBar_ = nullptr;
    QWebEngineView* helpView_ = nullptr;
    QUrl home_;
};

} // namespace gui
