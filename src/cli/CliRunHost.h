#pragma once
// The package run's host in the headless front end. The main thread plays the part of the
// user-interface thread: it drains the tasks the workers post, prints the log lines to
// standard output as UTF-8 and messages to standard error.

#include "app/TaskQueue.h"
#include "package/RunHost.h"

#include <optional>

namespace cli {

class CliRunHost : public package::RunHost {
public:
    // `resume`: an interrupted run of the package is continued (--resume); otherwise the run
    // starts afresh and says so.
    explicit CliRunHost(bool resume = false) : resume_(resume) {}

    void post(std::function<void()> task) override { tasks_.post(std::move(task)); }
    void appendLogLine(const std::string& line) override;
    void showMessage(const std::string& text, const std::string& title) override;
    void openCompletionWindow(const package::CompletionCounts& counts) override;
    void setRunControls(package::RunControls) override {}
    void runEnded() override { ended_ = true; }
    bool continueInterruptedRun(const package::InterruptedRun& run) override;
    // With --resume: refuses (the reason on standard error), so the command ends with 2.
    bool startAfreshAfterChanges(const package::InterruptedRun& run) override;

    // The main thread: runs the posted tasks, waiting up to `wait` for one.
    void runPending(std::chrono::milliseconds wait) { tasks_.runPending(wait); }
    bool ended() const { return ended_; }
    // The run offered an interrupted run to continue.
    bool askedToContinue() const { return askedToContinue_; }
    // The counts of the finished run; nothing when no run finished.
    std::optional<package::CompletionCounts> completion() const { return completion_; }

private:
    app::TaskQueue tasks_;
    const bool resume_;
    bool askedToContinue_ = false;
    bool ended_ = false;
    std::optional<package::CompletionCounts> completion_;
};

} // namespace cli
