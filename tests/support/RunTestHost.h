#pragma once
// A package-run host for tests that behaves like a user-interface thread: it answers only on
// an event thread of its own, which owns the product list, and runs the tasks the workers post
// one at a time. The test thread reaches the list and the run through onHost(), which runs a
// call on the event thread and waits for it. Every host call that arrives on another thread
// is counted as a fault.

#include "app/TaskQueue.h"
#include "collect/ProductList.h"
#include "package/RunHost.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class RunTestHost : public package::RunHost {
public:
    RunTestHost() : thread_([this] { eventLoop(); }) {}
    ~RunTestHost() override {
        queue_.post([this] { running_ = false; });
        thread_.join();
    }

    void post(std::function<void()> task) override { queue_.post(std::move(task)); }

    void appendLogLine(const std::string& line) override {
        std::lock_guard lock(checkedCall());
        lines_.push_back(line);
        changed_.notify_all();
    }
    void showMessage(const std::string& text, const std::string& title) override {
        std::lock_guard lock(checkedCall());
        messages_.push_back(title + "|" + text);
    }
    void openCompletionWindow(const package::CompletionCounts& counts) override {
        std::lock_guard lock(checkedCall());
        completion_ = counts;
    }
    void setRunControls(package::RunControls controls) override {
        std::lock_guard lock(checkedCall());
        controls_.push_back(controls);
    }
    void showProgress(const package::RunProgress& progress) override {
        std::lock_guard lock(checkedCall());
        progress_.push_back(progress);
    }
    void runEnded() override {
        std::lock_guard lock(checkedCall());
        ++runsEnded_;
        changed_.notify_all();
    }

    // Runs `call` on the event thread and returns its result (the test thread only).
    template <typename Call> auto onHost(Call call) {
        std::packaged_task<decltype(call())()> task(std::move(call));
        auto result = task.get_future();
        queue_.post([&task] { task(); });
        return result.get();
    }

    // Waits until `count` runs have ended; false after `timeout`.
    bool waitForRunsEnded(int count, std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return runsEnded_ >= count; });
    }
    // Waits until a log line contains `part` (GBK); false after `timeout`.
    bool waitForLine(const std::string& part, std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] {
            for (const std::string& line : lines_)
                if (line.find(part) != std::string::npos)
                    return true;
            return false;
        });
    }
    // Lets every task posted so far run (the test thread only).
    void drain() {
        onHost([] {});
    }

    std::vector<std::string> lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    std::vector<std::string> messages() {
        std::lock_guard lock(mutex_);
        return messages_;
    }
    std::vector<package::RunControls> controls() {
        std::lock_guard lock(mutex_);
        return controls_;
    }
    std::vector<package::RunProgress> progress() {
        std::lock_guard lock(mutex_);
        return progress_;
    }
    std::optional<package::CompletionCounts> completion() {
        std::lock_guard lock(mutex_);
        return completion_;
    }
    int callsOffTheEventThread() const { return offThread_; }

    // Touched only on the event thread (through onHost).
    collect::ProductList list;

private:
    void eventLoop() {
        while (running_)
            queue_.runPending(std::chrono::milliseconds(20));
    }
    std::mutex& checkedCall() {
        if (std::this_thread::get_id() != thread_.get_id())
            ++offThread_;
        return mutex_;
    }

    app::TaskQueue queue_;
    bool running_ = true; // the event thread's own
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
    std::vector<std::string> messages_;
    std::vector<package::RunControls> controls_;
    std::vector<package::RunProgress> progress_;
    std::optional<package::CompletionCounts> completion_;
    int runsEnded_ = 0;
    std::atomic<int> offThread_{0};
    std::thread thread_; // last: starts once everything above exists
};

} // namespace testing_support
