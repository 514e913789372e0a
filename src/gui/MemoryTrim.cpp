#include "gui/MemoryTrim.h"

#include "platform/ProcessMemory.h"

#include <QTimer>

namespace gui {

QTimer* StartMemoryTrim(QObject& owner) {
    auto* timer = new QTimer(&owner);
    timer->setObjectName("内存_优化");
    timer->setInterval(kMemoryTrimMilliseconds);
    QObject::connect(timer, &QTimer::timeout, [] { platform::ReturnUnusedMemory(); });
    timer->start();
    return timer;
}

} // namespace gui
