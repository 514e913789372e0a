#pragma once
// The periodic memory trim: a timer named "内存_优化" on the main window that every 3000
// milliseconds gives the process's unused heap pages back to the system.

class QObject;
class QTimer;

namespace gui {

inline constexpr int kMemoryTrimMilliseconds = 3000;

// Starts the timer as a child of `owner`; it runs until the owner goes.
QTimer* StartMemoryTrim(QObject& owner);

} // namespace gui
