/*
 * Builds a fixed-size, frameless splash window: a picture on top, a transparent centred status
 * label and a progress bar without text below it. It is centred on the primary screen when
 * constructed. The caller updates it through setStatus() and setProgress(), and paintEvent() draws
 * a border.
 */
#include "gui/dialogs/SplashWindow.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>

namespace gui {

SplashWindow::SplashWindow(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setWindowTitle(QString());
    setFixedSize(460, 334);

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("图片框1"));
    // The picture fills the top 280 of the 334 pixels; the status line sits at y 285 and the bar
    // spans y 304 to 328.
    picture->setGeometry(0, 0, 460, 280);
    picture->setPixmap(QPixmap(QStringLiteral(":/gui/splash.png")));

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("透明标签1"));
    status_->setGeometry(70, 285, 320, 16);
    status_->setAlignment(Qt::AlignCenter);
    status_->setAttribute(Qt::WA_TranslucentBackground);

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("进度条1"));
    progress_->setGeometry(16, 304, 427, 24);
    // QProgressBar ignores setValue() calls outside this range, so setProgress() only takes 0 to
    // 100.
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setTextVisible(false);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // Example: on a 1920×1080 screen at (0, 0), centre (959, 539) minus the window's centre
        // (229, 166) moves the window to (730, 373).
        move(area.center() - rect().center());
    }
}

void SplashWindow::setStatus(const QString& text) {
    status_->setText(text);
}

void SplashWindow::setProgress(int value) {
    progress_->setValue(value);
}

void SplashWindow::paintEvent(QPaintEvent*) {
    // A frameless window needs an edge of its own to stand out from the desktop.
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    // A 1-pixel pen on the full rect would draw its right and bottom edges outside the widget,
    // hence the shrink by one.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace gui
