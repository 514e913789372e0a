#pragma once
// The login window, opened modally by 按钮3 on page 采集: the marketplace's login page in an
// embedded browser, with three notes below it. The login reaches the rest of the program
// through the shared cookie jar (CookieBridge); the window itself does nothing when it closes.
// A login page that fails to load shows the browser's own error page, and nothing else.

#include <QDialog>

#include <string>

class QLabel;
class QWebEngineProfile;
class QWebEngineView;

namespace gui {

class LoginBrowserWindow : public QDialog {
    Q_OBJECT
public:
    // Navigates to "http://" + loginHost + "/" (the setting, GBK). A null profile: the
    // program's shared one.
    explicit LoginBrowserWindow(const std::string& loginHost, QWidget* parent = nullptr,
                                QWebEngineProfile* profile = nullptr);

    QWebEngineView* browser() const { return browser_; }

private:
    QWebEngineView* browser_ = nullptr;
    QLabel* notes_ = nullptr;
};

} // namespace gui
