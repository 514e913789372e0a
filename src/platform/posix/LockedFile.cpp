#include "platform/LockedFile.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {
namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Makes a new name in the folder survive a power cut.
void SyncFolderOf(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    const int fd =
        ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    ::close(fd);
}

// Opens the file, creating it for the user alone when it is missing; `created` says which.
int OpenOrCreate(const std::string& path, bool& created) {
    created = false;
    const int flags = O_RDWR | O_APPEND | O_CLOEXEC | O_NOFOLLOW;
    int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0600);
    if (fd >= 0) {
        created = true;
        return fd;
    }
    if (errno != EEXIST)
        return -1;
    fd = ::open(path.c_str(), flags);
    return fd;
}

int Fd(std::intptr_t handle) {
    return static_cast<int>(handle);
}

} // namespace

LockedFile::Opening LockedFile::open(const std::string& path) {
    close();
    // A holder that removes the file between our open and our lock leaves us a file without a
    // name: then the name is opened again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        bool created = false;
        const int fd = OpenOrCreate(path, created);
        if (fd < 0)
            return Opening::Failed;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const bool busy = errno == EWOULDBLOCK;
            ::close(fd);
            return busy ? Opening::Busy : Opening::Failed;
        }
        struct stat opened, named;
        if (fstat(fd, &opened) == 0 && lstat(path.c_str(), &named) == 0 &&
            SameFile(opened, named)) {
            if (created) {
                fchmod(fd, 0600); // whatever the file-creation mask took away
                SyncFolderOf(path);
            }
            handle_ = fd;
            path_ = path;
            return Opening::Locked;
        }
        ::close(fd);
    }
    return Opening::Failed;
}

std::optional<std::string> LockedFile::readAll() const {
    if (!isOpen())
        return std::nullopt;
    const int fd = Fd(handle_);
    std::string bytes;
    char buffer[65536];
    off_t offset = 0;
    for (;;) {
        const ssize_t n = pread(fd, buffer, sizeof buffer, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return bytes;
        bytes.append(buffer, static_cast<std::size_t>(n));
        offset += n;
    }
}

bool LockedFile::append(std::string_view bytes) {
    if (!isOpen())
        return false;
    const int fd = Fd(handle_);
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += static_cast<std::size_t>(n);
    }
    return fdatasync(fd) == 0;
}

bool LockedFile::truncate(std::size_t size) {
    return isOpen() && ftruncate(Fd(handle_), static_cast<off_t>(size)) == 0 &&
           fdatasync(Fd(handle_)) == 0;
}

void LockedFile::remove() {
    if (!isOpen())
        return;
    const int fd = Fd(handle_);
    // Only while the name still is this file.
    struct stat opened, named;
    if (fstat(fd, &opened) == 0 && lstat(path_.c_str(), &named) == 0 && SameFile(opened, named))
        unlink(path_.c_str());
    close();
}

void LockedFile::close() {
    if (isOpen())
        ::close(Fd(handle_));
    handle_ = kNoHandle;
}

} // namespace platform
