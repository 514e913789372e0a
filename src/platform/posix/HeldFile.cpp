// Held files on POSIX systems: made with mkostemp (mode 0600), held with an flock() lock on
// their descriptor, put in place with rename().

#include "platform/HeldFile.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// The process's file-creation mask, read without changing it (umask() would have to set it,
// which races with other threads creating files).
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    return 022;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int LockFile(int fd, int operation) {
    int result;
    do
        result = flock(fd, operation);
    while (result != 0 && errno == EINTR);
    return result;
}

// Flushes the file's bytes to the disk. By name, since a writer may have made the file anew.
bool SyncByName(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = fdatasync(fd) == 0;
    close(fd);
    return synced;
}

} // namespace

HeldFile::HeldFile(const std::string& prefix) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string name = prefix + std::string(kUniqueNameLength, 'X');
        const int fd = mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0)
            return;
        struct stat opened, named;
        if (LockFile(fd, LOCK_EX) == 0 && fstat(fd, &opened) == 0 &&
            lstat(name.c_str(), &named) == 0 && SameFile(opened, named)) {
            path_ = std::move(name);
            handle_ = fd;
            return;
        }
        close(fd); // another writer took it for a stale file before we locked it
    }
}

HeldFile::~HeldFile() {
    // The lock goes with the descriptor.
    if (valid())
        close(static_cast<int>(handle_));
}

bool HeldFile::write(std::string_view bytes) {
    if (!valid())
        return false;
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n =
            ::write(static_cast<int>(handle_), bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

bool HeldFile::replace(const std::string& target, bool ownerOnly) {
    static const mode_t mask = CurrentUmask();
    const mode_t mode = ownerOnly ? 0600 : 0666 & ~mask;
    return valid() && chmod(path_.c_str(), mode) == 0 && SyncByName(path_) &&
           std::rename(path_.c_str(), target.c_str()) == 0;
}

void HeldFile::remove() {
    if (valid())
        unlink(path_.c_str());
}

void RemoveUnheldFiles(const std::string& folder, const std::string& nameStart) {
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.size() != nameStart.size() + kUniqueNameLength || name.rfind(nameStart, 0) != 0)
            continue;
        const std::string candidate = folder + "/" + std::string(name);
        const int fd = open(candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened, named;
        // Removed only while we hold its lock and the name still is that file, so a writer that
        // created it a moment ago (and waits for the lock) sees it gone and starts anew.
        if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
            LockFile(fd, LOCK_EX | LOCK_NB) == 0 && lstat(candidate.c_str(), &named) == 0 &&
            SameFile(opened, named))
            unlink(candidate.c_str());
        close(fd);
    }
    closedir(dir);
}

} // namespace platform
