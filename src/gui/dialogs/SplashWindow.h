#pragma once
// The window shown while the program starts: the splash picture, one status line and the
// start-up progress (0 to 100). Frameless, not modal, centred on the primary screen.

#include <QWidget>

class QLabel;
class QProgressBar;

namespace gui {

class SplashWindow : public QWidget {
    Q_OBJECT
public:
    explicit SplashWindow(QWidget* parent = nullptr);

    void setStatus(const QString& text);
    void setProgress(int value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* status_;
    QProgressBar* progress_;
};

} // namespace gui
