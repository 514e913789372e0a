#include "platform/ProcessorBinding.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <sched.h>
#include <sys/types.h>

namespace platform {

std::optional<int> BindProcessToFirstProcessor() {
    // The first processor the process is allowed: processor 0 may lie outside its set (a
    // container, a task set), and binding to it would then fail.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return std::nullopt;
    int first = -1;
    for (int cpu = 0; cpu < CPU_SETSIZE && first < 0; ++cpu)
        if (CPU_ISSET(cpu, &allowed))
            first = cpu;
    if (first < 0)
        return std::nullopt;

    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    // A thread may start while the others are being bound, from a thread not bound yet; a
    // further pass catches it. Done when a pass finds every thread bound already.
    for (int pass = 0; pass < 4; ++pass) {
        bool changed = false;
        std::error_code error;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
            const auto id =
                static_cast<pid_t>(std::strtol(task.path().filename().c_str(), nullptr, 10));
            cpu_set_t current;
            CPU_ZERO(&current);
            if (sched_getaffinity(id, sizeof current, &current) != 0 || CPU_EQUAL(&current, &one))
                continue; // ended meanwhile, or bound already
            if (sched_setaffinity(id, sizeof one, &one) == 0)
                changed = true;
        }
        if (error)
            return std::nullopt;
        if (!changed)
            break;
    }
    return first;
}

} // namespace platform
