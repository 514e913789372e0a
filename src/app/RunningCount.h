#pragma once
// A count of things still running (threads, workers) that another thread waits, with a bound,
// to see drop to zero. Any thread may change it.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace app {

class RunningCount {
public:
    void add() {
        std::lock_guard<std::mutex> guard(mutex_);
        ++count_;
    }
    void remove() {
        std::lock_guard<std::mutex> guard(mutex_);
        --count_;
        zero_.notify_all();
    }
    std::size_t value() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return count_;
    }
    // True when the count is zero within `limit`.
    bool waitForZero(std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> lock(mutex_);
        return zero_.wait_for(lock, limit, [this] { return count_ == 0; });
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable zero_;
    std::size_t count_ = 0;
};

} // namespace app
