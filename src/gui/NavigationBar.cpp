/*
 * Draws the navigation row itself and turns mouse input into selection. Items sit at fixed
 * 65-pixel slots with 5-pixel gaps, so itemLeft() and itemAt() map indexes and x positions both
 * ways without layouts. Hover and selection are two 1-based indexes, with 0 for none, and each
 * change repaints only the rectangles of the old and new items. A click on a new item selects it
 * before emitting itemClicked(). Paint passes draw the gradient strip, then each item's highlight,
 * picture and caption, then the separator lines.
 */
#include "gui/NavigationBar.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

namespace gui {

namespace {

// Separator lines run from y = 4 down to kItemHeight; captions take the item's lowest 17 pixels.
constexpr int kSeparatorTop = 4;
constexpr int kCaptionHeight = 17;
const QColor kSeparatorColor(0, 0, 0, 80);
// The pictures' hue (HSV 205): a pale strip, deep blue captions, the selection in the main blue.
const QColor kBarTop(0xf7, 0xfb, 0xff);
const QColor kBarBottom(0xd3, 0xea, 0xfa);
const QColor kCaption(0x19, 0x5c, 0x8c);
const QColor kSelectedFill(0x33, 0x8a, 0xc8, 50);
const QColor kSelectedBorder(0x33, 0x8a, 0xc8, 150);
const QColor kHoverFill(0x33, 0x8a, 0xc8, 24);

} // namespace

NavigationBar::NavigationBar(QWidget* parent) : QWidget(parent) {
    // Without tracking, moves with no button pressed would not reach mouseMoveEvent, and hover
    // would not follow the mouse.
    setMouseTracking(true);
    // paintEvent fills the whole rectangle with the gradient, so Qt need not clear the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void NavigationBar::addItem(const QPixmap& picture, const QString& caption) {
    items_.push_back({picture, caption});
    // The first item added becomes selected; later items leave the selection alone.
    if (selected_ == 0)
        selected_ = 1;
    // Only the new item's slot is repainted, at itemLeft(count).
    update(itemRect(itemCount()));
}

void NavigationBar::addSeparator(int afterItem) {
    separators_.push_back(afterItem);
    update();
}

QString NavigationBar::caption(int index) const {
    return index >= 1 && index <= itemCount() ? items_[index - 1].caption : QString();
}

int NavigationBar::itemAt(int x) const {
    for (int index = 1; index <= itemCount(); ++index) {
        const int left = itemLeft(index);
        // Strict on both sides: for item 1 (left 5, right 70), x = 5 and x = 70 return 0 and x = 6
        // returns 1.
        if (left < x && x < left + kItemWidth)
            return index;
    }
    return 0;
}

QRect NavigationBar::itemRect(int index) const {
    return QRect(itemLeft(index), 0, kItemWidth, kItemHeight);
}

void NavigationBar::setHovered(int index) {
    // No change, no repaint.
    if (index == hovered_)
        return;
    const int previous = hovered_;
    hovered_ = index;
    // Both the old and the new slot are repainted; 0 on either side has no slot to repaint.
    if (previous != 0)
        update(itemRect(previous));
    if (index != 0)
        update(itemRect(index));
}

void NavigationBar::mouseMoveEvent(QMouseEvent* event) {
    setHovered(itemAt(event->position().toPoint().x()));
}

void NavigationBar::leaveEvent(QEvent*) {
    setHovered(0);
}

void NavigationBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const int index = itemAt(event->position().toPoint().x());
    // Clicks in a gap or on the selected item emit nothing.
    if (index == 0 || index == selected_)
        return;
    const int previous = selected_;
    selected_ = index;
    if (previous != 0)
        update(itemRect(previous));
    update(itemRect(index));
    // Emitted after the selection and repaint requests, so a handler reading selectedIndex() sees
    // the new item.
    emit itemClicked(index);
}

void NavigationBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Antialiasing suits the gradient and rounded highlights; it is turned off below so the
    // 1-pixel separators stay sharp.
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, 0, 0, height());
    background.setColorAt(0, kBarTop);
    background.setColorAt(1, kBarBottom);
    painter.fillRect(rect(), background);

    for (int index = 1; index <= itemCount(); ++index)
        paintItem(painter, index);

    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(kSeparatorColor);
    for (int afterItem : separators_) {
        const int x = separatorX(afterItem);
        // separatorX puts the line in the gap after the item: after item 3 it is x = 3 * 70 + 2 =
        // 212, between item 3's right edge (210) and item 4's left (215).
        painter.drawLine(x, kSeparatorTop, x, kItemHeight);
    }
}

void NavigationBar::paintItem(QPainter& painter, int index) const {
    const QRect box = itemRect(index);
    if (index == selected_ || index == hovered_) {
        // The selected item gets a border and a stronger fill; a hovered one only a faint fill.
        painter.setPen(index == selected_ ? QPen(kSelectedBorder) : QPen(Qt::NoPen));
        painter.setBrush(index == selected_ ? kSelectedFill : kHoverFill);
        // The half-pixel insets put the 1-pixel pen on pixel centres; the top starts 2.5 pixels
        // down.
        painter.drawRoundedRect(QRectF(box).adjusted(0.5, 2.5, -0.5, -0.5), 5, 5);
    }

    const Item& item = items_[index - 1];
    // A picture fills the item; its lower strip is left clear for the caption.
    if (!item.picture.isNull())
        painter.drawPixmap(box.topLeft(), item.picture.scaled(box.size(), Qt::KeepAspectRatio,
                                                              Qt::SmoothTransformation));
    painter.setPen(kCaption);
    QFont font = painter.font();
    font.setPixelSize(12);
    painter.setFont(font);
    // box.bottom() is 57 for a 58-pixel slot, so the caption rectangle spans y = 40 to 56.
    painter.drawText(QRect(box.left(), box.bottom() - kCaptionHeight, box.width(), kCaptionHeight),
                     Qt::AlignCenter, item.caption);
}

} // namespace gui
