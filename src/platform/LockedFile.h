#pragma once
// A file of the program's own, held under an exclusive lock for as long as the object keeps it
// open: a second program (or a second object) that opens the same file learns that it is in
// use. The lock goes with the process, so a file left behind by a program that was killed is
// free again at once. A file this creates is made for the user alone.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

class LockedFile {
public:
    enum class Opening {
        Locked, // open and ours
        Busy,   // another holder has it
        Failed, // it cannot be opened or created
    };

    LockedFile() = default;
    ~LockedFile() { close(); }
    LockedFile(LockedFile&& other) noexcept
        : handle_(std::exchange(other.handle_, kNoHandle)), path_(std::move(other.path_)) {}
    LockedFile& operator=(LockedFile&& other) noexcept {
        if (this != &other) {
            close();
            handle_ = std::exchange(other.handle_, kNoHandle);
            path_ = std::move(other.path_);
        }
        return *this;
    }
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    // Opens `path`, creating it (empty) when it is missing, and takes its lock without waiting.
    Opening open(const std::string& path);
    bool isOpen() const { return handle_ != kNoHandle; }
    const std::string& path() const { return path_; }

    // The whole file as it is now; nothing when it cannot be read.
    std::optional<std::string> readAll() const;
    // Writes the bytes at the end of the file and waits until they are on the disk. False when
    // they could not all be written (a full disk); part of them may then have been written.
    bool append(std::string_view bytes);
    // Cuts the file to its first `size` bytes.
    bool truncate(std::size_t size);
    // Removes the file while its lock is still held, then closes it.
    void remove();
    // Closes the file; the lock goes with it.
    void close();

private:
    static constexpr std::intptr_t kNoHandle = -1;
    std::intptr_t handle_ = kNoHandle; // a file descriptor, or a Windows file handle
    std::string path_;
};

} // namespace platform
