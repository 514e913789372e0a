#include "gui/AddressBox.h"

#include "gui/NavigationTargets.h"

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
    if (text().isEmpty())
        setText(AddressPlaceholder(mode_));
    QLineEdit::focusOutEvent(event);
}

} // namespace gui
