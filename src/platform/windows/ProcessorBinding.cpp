#include "platform/ProcessorBinding.h"

#include <windows.h>

namespace platform {

std::optional<int> BindProcessToFirstProcessor() {
    // The process's mask covers every thread it has and will have.
    DWORD_PTR allowed = 0, system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &allowed, &system) || allowed == 0)
        return std::nullopt;
    int first = 0;
    while ((allowed & (static_cast<DWORD_PTR>(1) << first)) == 0)
        ++first;
    if (!SetProcessAffinityMask(GetCurrentProcess(), static_cast<DWORD_PTR>(1) << first))
        return std::nullopt;
    return first;
}

} // namespace platform
