#pragma once
// A queue of tasks for a thread that owns things (a list, a console) and runs the work other
// threads hand it, one task at a time in the order posted. The headless front end's main
// thread and the tests' stand-in for a user-interface thread drain one.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace app {

class TaskQueue {
public:
    // Any thread; never waits for the owner.
    void post(std::function<void()> task);
    // The owner's thread: runs every task posted so far, waiting up to `wait` for the first
    // one when there is none. Returns how many tasks ran.
    std::size_t runPending(std::chrono::milliseconds wait);

private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> tasks_;
};

} // namespace app
