#pragma once
// Binds the whole process, every thread it has now, to one processor; threads started later
// inherit the binding from the thread that starts them.

#include <optional>

namespace gui {

// The processor chosen: the first one the process may run on. Nothing when the system's
// processor set could not be read or set.
std::optional<int> BindProcessToFirstProcessor();

} // namespace gui
