#include "gui/AddressBox.h"

#include "gui/NavigationTargets.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace gui {

AddressBox::AddressBox(QWidget* parent) : QLineEdit(parent) {
    setObjectName("编辑框1");
    setText(AddressPlaceholder(collect::CollectionMode::Single));
}

void AddressBox::switchMode(collect::CollectionMode mode) {
    if (mode == mode_ || mode == collect::CollectionMode::None)
        return;
    mode_ = mode;
    setText(AddressPlaceholder(mode));
}

void AddressBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && IsAddressPlaceholder(text()))
        clear();
    QLineEdit::mousePressEvent(event);
}

void AddressBox::focusOutEvent(QFocusEvent* event) {
    // The box's own context menu takes the focus only for a moment: the user is still at work
    // in the box (pasting, most often), so the placeholder stays away.
    if (event->reason() != Qt::PopupFocusReason && text().isEmpty())
        setText(AddressPlaceholder(mode_));
    QLineEdit::focusOutEvent(event);
}

void AddressBox::contextMenuEvent(QContextMenuEvent* event) {
    if (IsAddressPlaceholder(text()))
        selectAll();
    QLineEdit::contextMenuEvent(event);
}

void AddressBox::keyPressEvent(QKeyEvent* event) {
    const bool types = !event->text().isEmpty() && event->text().at(0).isPrint();
    if (IsAddressPlaceholder(text()) && (types || event->matches(QKeySequence::Paste)))
        clear();
    QLineEdit::keyPressEvent(event);
}

} // namespace gui
