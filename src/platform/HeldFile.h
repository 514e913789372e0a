#pragma once
// A file that one writer holds from the moment it exists until it has taken the place of its
// target: the operating system's part of writing a file whole (app/FileWrite.h).
//
// The file is made new under a name of its own, a prefix followed by six random characters.
// While its writer holds it, RemoveUnheldFiles leaves it alone; a file whose writer is gone
// (killed before it could finish) is held by nobody and may be removed.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The longest name of one file (one path component) that the file systems take, in bytes.
inline constexpr std::size_t kLongestFileName = 255;

// The random characters at the end of a held file's name.
inline constexpr std::size_t kUniqueNameLength = 6;

class HeldFile {
public:
    // Makes `prefix` followed by six random characters, a new file readable by this user alone,
    // and holds it. valid() is false when no file could be made.
    explicit HeldFile(const std::string& prefix);
    // Lets go of the file; it stays where it is.
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    bool valid() const { return handle_ != kNoHandle; }
    const std::string& path() const { return path_; }

    // Appends the bytes; false when they could not all be written.
    bool write(std::string_view bytes);

    // Gives the file its final permissions (this user's usual ones for a new file, or this user
    // alone), brings its bytes to the disk and puts it in the place of `target` in one step. The
    // file stays held until the object goes.
    bool replace(const std::string& target, bool ownerOnly);

    // Removes the file, after a write that failed.
    void remove();

private:
    static constexpr std::intptr_t kNoHandle = -1;
    std::string path_;
    std::intptr_t handle_ = kNoHandle; // a file descriptor, or a Windows file handle
};

// Removes the files of `folder` whose names are `nameStart` followed by six characters and that
// no writer holds.
void RemoveUnheldFiles(const std::string& folder, const std::string& nameStart);

} // namespace platform
