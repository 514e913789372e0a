#include "app/FileLock.h"

#include <thread>

namespace app {

FileLock::FileLock(const std::string& path, std::chrono::milliseconds patience) {
    // A holder keeps the lock for a moment (one read and one write of a small file): asking
    // again every few milliseconds costs nothing, where a blocking wait could not give up.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        const platform::LockedFile::Opening opening = file_.open(path);
        if (opening != platform::LockedFile::Opening::Busy ||
            std::chrono::steady_clock::now() >= deadline)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace app
