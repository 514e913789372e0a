#pragma once
// An exclusive advisory lock on a lock file, held for the object's life: programs (and objects
// within one program) that lock the same file take turns. The lock goes with the open file, so
// a program that dies lets go of it; the lock file itself stays, empty.

#include "platform/LockedFile.h"

#include <chrono>
#include <string>

namespace app {

class FileLock {
public:
    // Opens `path`, creating it readable by the user alone when it is missing, and waits up to
    // `patience` for the lock.
    FileLock(const std::string& path, std::chrono::milliseconds patience);

    // False when the file could not be opened or another holder kept it beyond the patience.
    bool held() const { return file_.isOpen(); }

private:
    platform::LockedFile file_;
};

} // namespace app
