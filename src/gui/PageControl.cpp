#include "gui/PageControl.h"

#include <QKeyEvent>

namespace gui {

PageControl::PageControl(QWidget* parent) : QTabWidget(parent) {
    setObjectName("高级选择夹1");
}

void PageControl::keyPressEvent(QKeyEvent* event) {
    // Pages change only through the navigation bar: the keys go on to the window.
    event->ignore();
}

} // namespace gui
