#include "app/FileWrite.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace app {
namespace {

constexpr std::string_view kTemporaryMark = ".tmp-";
constexpr std::size_t kRandomPart = 6; // mkstemp's XXXXXX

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

// The name part of the temporary names: "." + the target's name + ".tmp-", the name cut so
// that the whole temporary name stays within the file system's limit.
std::string TemporaryNameStart(const std::string& name) {
    const std::size_t room = NAME_MAX - 1 - kTemporaryMark.size() - kRandomPart;
    return "." + name.substr(0, room) + std::string(kTemporaryMark);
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

// Removes the temporary files of the target that no writer holds. A writer locks its file from
// creation to rename; a file whose lock we get belongs to a writer that died before its rename.
void RemoveStaleTemporaries(const std::string& folder, const std::string& nameStart) {
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.size() != nameStart.size() + kRandomPart || name.rfind(nameStart, 0) != 0)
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

// Creates a temporary file of our own and locks it; -1 when none can be made.
int CreateLockedTemporary(const std::string& prefix, std::string& temporary) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        temporary = prefix + std::string(kRandomPart, 'X');
        const int fd = mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0)
            return -1;
        struct stat opened, named;
        if (LockFile(fd, LOCK_EX) == 0 && fstat(fd, &opened) == 0 &&
            lstat(temporary.c_str(), &named) == 0 && SameFile(opened, named))
            return fd;
        close(fd); // another writer took it for a stale file before we locked it
    }
    return -1;
}

bool WriteAll(int fd, std::string_view bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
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

// Runs `fill` on a fresh, locked temporary file of the target, then renames it over the target.
// The temporary file is made for the user alone and gets its final permissions once filled; its
// bytes reach the disk before the rename, so the target is never replaced by an empty file.
bool ReplaceThrough(const std::string& path, FileAccess access,
                    const std::function<bool(int fd, const std::string& temporary)>& fill) {
    const std::filesystem::path target(path);
    const std::string name = target.filename().string();
    if (name.empty())
        return false;
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
    RemoveStaleTemporaries(folder, TemporaryNameStart(name));

    std::string temporary;
    const int fd = CreateLockedTemporary((target.parent_path() / TemporaryNameStart(name)).string(),
                                         temporary);
    if (fd < 0)
        return false;
    static const mode_t mask = CurrentUmask();
    const mode_t mode = access == FileAccess::OwnerOnly ? 0600 : 0666 & ~mask;
    bool ok = fill(fd, temporary) && chmod(temporary.c_str(), mode) == 0 && SyncByName(temporary) &&
              std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok)
        unlink(temporary.c_str());
    // The lock goes with the descriptor, after the rename: until then the file is ours.
    close(fd);
    return ok;
}

} // namespace

std::string TemporaryFilePrefix(const std::string& path) {
    const std::filesystem::path target(path);
    return (target.parent_path() / TemporaryNameStart(target.filename().string())).string();
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, FileAccess access) {
    return ReplaceThrough(path, access,
                          [&](int fd, const std::string&) { return WriteAll(fd, bytes); });
}

bool ReplaceFileThroughTemporary(const std::string& path,
                                 const std::function<bool(const std::string& temporary)>& write,
                                 FileAccess access) {
    return ReplaceThrough(path, access,
                          [&](int, const std::string& temporary) { return write(temporary); });
}

} // namespace app
