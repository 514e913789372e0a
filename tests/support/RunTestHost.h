#pragma once
// A package-run host for tests: an in-memory product list, the log lines as they arrive, the
// completion counts and the history of the run's controls.

#include "collect/ProductList.h"
#include "package/RunHost.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

class RunTestHost : public package::RunHost {
public:
    void appendLogLine(const std::string& line) override {
        std::lock_guard lock(mutex_);
        lines_.push_back(line);
        changed_.notify_all();
    }
    std::size_t listRowCount() override {
        std::lock_guard lock(mutex_);
        return list.count();
    }
    std::string listCell(std::size_t row, int column) override {
        std::lock_guard lock(mutex_);
        return list.cell(row, column);
    }
    void removeListRow(std::size_t row) override {
        std::lock_guard lock(mutex_);
        list.removeRow(row);
    }
    void markListRow(std::size_t row) override {
        std::lock_guard lock(mutex_);
        list.select(row);
    }
    void removeListRows(const std::vector<std::size_t>& rows) override {
        std::lock_guard lock(mutex_);
        std::vector<std::size_t> sorted = rows;
        std::sort(sorted.rbegin(), sorted.rend());
        for (std::size_t row : sorted)
            list.removeRow(row);
    }
    void refreshListCount() override {}
    void showMessage(const std::string& text, const std::string& title) override {
        std::lock_guard lock(mutex_);
        messages.push_back(title + "|" + text);
    }
    void openCompletionWindow(const package::CompletionCounts& counts) override {
        std::lock_guard lock(mutex_);
        completion_ = counts;
        changed_.notify_all();
    }
    void setRunControls(package::RunControls controls) override {
        std::lock_guard lock(mutex_);
        controls_.push_back(controls);
    }
    std::string packagePath() override { return path; }
    std::string pictureFolder() override { return folder; }
    int packageType() override { return type; }
    package::DescriptionPictureOptions descriptionPictureOptions() override { return pictures; }
    settings::HyperlinkChoice hyperlinkChoice() override { return hyperlink; }
    std::string hyperlinkReplacement() override { return replacement; }

    std::vector<std::string> lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    std::vector<package::RunControls> controls() {
        std::lock_guard lock(mutex_);
        return controls_;
    }
    std::optional<package::CompletionCounts> completion() {
        std::lock_guard lock(mutex_);
        return completion_;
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

    collect::ProductList list; // guarded by the host's lock while a run is going
    std::vector<std::string> messages;
    std::string path;
    std::string folder;
    int type = 5;
    package::DescriptionPictureOptions pictures{false, false, 3};
    settings::HyperlinkChoice hyperlink = settings::HyperlinkChoice::Remove;
    std::string replacement;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
    std::vector<package::RunControls> controls_;
    std::optional<package::CompletionCounts> completion_;
};

} // namespace testing_support
