#pragma once
// Giving memory the process no longer uses back to the system.

namespace platform {

// Returns the free pages of the heap to the system (glibc), or trims the working set to the
// pages in use (Windows).
void ReturnUnusedMemory();

} // namespace platform
