#include "gui/MemoryTrim.h"

#include <QTimer>

#include <malloc.h>

namespace gui {

QTimer* StartMemoryTrim(QObject& owner) {
    auto* timer = new QTimer(&owner);
    timer->setObjectName("内存_优化");
    timer->setInterval(kMemoryTrimMilliseconds);
    QObject::connect(timer, &QTimer::timeout, [] { malloc_trim(0); });
    timer->start();
    return timer;
}

} // namespace gui
