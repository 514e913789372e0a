#pragma once
// A worker host for tests: collects the log messages in order, answers the settings it was
// given, and lets a run be stopped at a chosen safe point.

#include "package/WorkerContext.h"

#include <mutex>
#include <string>
#include <vector>

namespace package_test {

class RecordingWorkerHost : public package::WorkerHost {
public:
    void log(const std::string& message) override {
        std::lock_guard lock(mutex_);
        lines_.push_back(message);
    }
    // True until `stopAfterSafePoints` safe points have passed; every later one stops.
    bool safePoint() override {
        std::lock_guard lock(mutex_);
        ++safePoints_;
        return stopAfterSafePoints < 0 || safePoints_ <= stopAfterSafePoints;
    }
    int packageType() override { return type; }
    package::DescriptionPictureOptions descriptionPictureOptions() override { return options; }
    std::string pictureFolder() override { return folder; }
    rules::PictureCare pictureCare() override { return care; }

    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    int safePoints() const {
        std::lock_guard lock(mutex_);
        return safePoints_;
    }

    int type = 5;
    package::DescriptionPictureOptions options;
    std::string folder;
    rules::PictureCare care;
    int stopAfterSafePoints = -1; // -1: never stop

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    int safePoints_ = 0;
};

} // namespace package_test
