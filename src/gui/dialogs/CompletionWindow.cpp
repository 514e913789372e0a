#include "gui/dialogs/CompletionWindow.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include <algorithm>

namespace gui {

namespace {

QLabel* AddLabel(QWidget* window, const char* name, const QRect& place, const QString& text) {
    auto* label = new QLabel(text, window);
    label->setObjectName(QString::fromUtf8(name));
    label->setGeometry(place);
    label->setTextFormat(Qt::PlainText);
    // The texts end in a line break; the first line stays at the top of its place.
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

} // namespace

CompletionWindow::CompletionWindow(const package::CompletionCounts& counts, QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("复制完成！"));
    setFixedSize(212, 148);

    AddLabel(this, "透明标签1", {8, 8, 80, 24}, QStringLiteral("复制已经完成：\r\n"));
    QLabel* total =
        AddLabel(this, "透明标签4", {40, 32, 500, 24}, QStringLiteral("下载总数：\r\n"));
    QLabel* done = AddLabel(this, "透明标签2", {40, 56, 500, 24}, QStringLiteral("成功：\r\n"));
    QLabel* failed = AddLabel(this, "透明标签3", {40, 80, 500, 24}, QStringLiteral("失败：\r\n"));

    total->setText(QStringLiteral("下载总数： ") + QString::number(counts.productTotal));
    done->setText(QStringLiteral("成功下载： ") + QString::number(counts.rowCount));
    failed->setText(QStringLiteral("下载失败： ") + QString::number(counts.failedCount));

    // A run that could not write its package file must not pass for a finished copy.
    if (counts.finished && counts.productTotal > 0 && !counts.packageWritten) {
        QLabel* notWritten = AddLabel(this, "文件写失败", {8, 110, 196, 24},
                                      QStringLiteral("文件写失败！请检查保存路径"));
        notWritten->setStyleSheet(QStringLiteral("color: #c0392b;"));
    }

    // At the lower right of the main window when there is one, so that it shows beside the
    // list it tells of; else at the screen's.
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (parent && screen)
        move(placeOnWindow(parent->window()->frameGeometry(), size(), screen->availableGeometry()));
    else if (screen)
        move(placeOnScreen(screen->geometry(), size()));
}

QPoint CompletionWindow::placeOnWindow(const QRect& window, const QSize& size,
                                       const QRect& screen) {
    QPoint place = placeOnScreen(window, size);
    place.setX(std::clamp(place.x(), screen.left(),
                          std::max(screen.left(), screen.right() - size.width())));
    place.setY(std::clamp(place.y(), screen.top(),
                          std::max(screen.top(), screen.bottom() - size.height())));
    return place;
}

CompletionWindow* CompletionWindow::open(const package::CompletionCounts& counts, QWidget* parent) {
    auto* window = new CompletionWindow(counts, parent);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    return window;
}

QPoint CompletionWindow::placeOnScreen(const QRect& screen, const QSize& window) {
    return {screen.left() + screen.width() - window.width() - 10,
            screen.top() + screen.height() - window.height() - 30};
}

} // namespace gui
