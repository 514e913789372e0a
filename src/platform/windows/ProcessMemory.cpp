#include "platform/ProcessMemory.h"

#include <windows.h>

namespace platform {

void ReturnUnusedMemory() {
    // (SIZE_T)-1 twice: take out of the working set every page that can go.
    SetProcessWorkingSetSize(GetCurrentProcess(), static_cast<SIZE_T>(-1), static_cast<SIZE_T>(-1));
}

} // namespace platform
