#pragma once
// Binds the whole process, every thread it has now, to one processor; threads started later
// inherit the binding.

#include <optional>

namespace platform {

// The processor chosen: the first one the process may run on. Nothing when the system's
// processor set could not be read or set.
std::optional<int> BindProcessToFirstProcessor();

} // namespace platform
