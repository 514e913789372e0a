#include "app/EngineThreads.h"

#include "app/RunningCount.h"

#include <system_error>
#include <thread>

namespace app {
namespace {

RunningCount& Count() {
    // Never destroyed: a thread still running while the process ends drops it last.
    static RunningCount* count = new RunningCount();
    return *count;
}

// The first thread-local object of a counted thread, and so the last one destroyed: the count
// drops only after the body's captures and every other thread-local object of the thread are
// gone.
struct LeaveAtThreadEnd {
    ~LeaveAtThreadEnd() { Count().remove(); }
};

} // namespace

bool StartEngineThread(std::function<void()> body) {
    Count().add();
    try {
        std::thread([body = std::move(body)]() mutable {
            thread_local LeaveAtThreadEnd leave;
            (void)leave;
            std::function<void()> run = std::move(body);
            run();
        }).detach();
    } catch (const std::system_error&) {
        Count().remove();
        return false;
    }
    return true;
}

std::size_t LiveEngineThreads() {
    return Count().value();
}

bool WaitForEngineThreads(std::chrono::milliseconds limit) {
    return Count().waitForZero(limit);
}

} // namespace app
