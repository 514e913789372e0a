/*
 * Serves the engine's event pump with Qt: one call handles queued events; a wait runs a nested
 * loop that a timer quits.
 */
#include "gui/QtEventPump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace gui {

void QtEventPump::processPendingEvents() {
    QCoreApplication::processEvents();
}

void QtEventPump::waitFor(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace gui
