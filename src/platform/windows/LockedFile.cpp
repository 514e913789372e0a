// Locked files on Windows: opened with CreateFileW and held by LockFileEx on one byte far beyond
// any real end of file, so reading and appending are never hindered by the lock itself. Files in
// the user's profile folders inherit an access list for the user alone.

#include "platform/LockedFile.h"

#include "platform/windows/WideText.h"

#include <algorithm>
#include <utility>
#include <windows.h>

namespace platform {
namespace {

constexpr DWORD kHoldOffsetHigh = 0x7FFFFFFF; // the held byte, at 2^63 - 2^32
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE AsHandle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

} // namespace

LockedFile::Opening LockedFile::open(const std::string& path) {
    close();
    // A link in the file's place is never followed.
    const HANDLE file =
        CreateFileW(windows::WidePath(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                    kShareAll, nullptr, OPEN_ALWAYS, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return Opening::Failed;
    OVERLAPPED at{};
    at.OffsetHigh = kHoldOffsetHigh;
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const bool busy = GetLastError() == ERROR_LOCK_VIOLATION;
        CloseHandle(file);
        return busy ? Opening::Busy : Opening::Failed;
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
    path_ = path;
    return Opening::Locked;
}

std::optional<std::string> LockedFile::readAll() const {
    if (!isOpen())
        return std::nullopt;
    std::string bytes;
    char buffer[65536];
    OVERLAPPED at{}; // reads from the start, whatever the file pointer
    for (;;) {
        DWORD done = 0;
        if (!ReadFile(AsHandle(handle_), buffer, sizeof buffer, &done, &at))
            return GetLastError() == ERROR_HANDLE_EOF ? std::optional<std::string>(bytes)
                                                      : std::nullopt;
        if (done == 0)
            return bytes;
        bytes.append(buffer, done);
        const unsigned long long next =
            ((static_cast<unsigned long long>(at.OffsetHigh) << 32) | at.Offset) + done;
        at.Offset = static_cast<DWORD>(next);
        at.OffsetHigh = static_cast<DWORD>(next >> 32);
    }
}

bool LockedFile::append(std::string_view bytes) {
    if (!isOpen())
        return false;
    std::size_t written = 0;
    while (written < bytes.size()) {
        // An offset of all ones writes at the end of the file.
        OVERLAPPED atEnd{};
        atEnd.Offset = 0xFFFFFFFF;
        atEnd.OffsetHigh = 0xFFFFFFFF;
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1u << 30));
        DWORD done = 0;
        if (!WriteFile(AsHandle(handle_), bytes.data() + written, chunk, &done, &atEnd) ||
            done == 0)
            return false;
        written += done;
    }
    return FlushFileBuffers(AsHandle(handle_)) != 0;
}

bool LockedFile::truncate(std::size_t size) {
    if (!isOpen())
        return false;
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    return SetFileInformationByHandle(AsHandle(handle_), FileEndOfFileInfo, &end, sizeof end) &&
           FlushFileBuffers(AsHandle(handle_));
}

void LockedFile::remove() {
    if (!isOpen())
        return;
    // Through the handle: the name goes when the file is closed, whatever took the name since.
    FILE_DISPOSITION_INFO dispose{};
    dispose.DeleteFile = TRUE;
    SetFileInformationByHandle(AsHandle(handle_), FileDispositionInfo, &dispose, sizeof dispose);
    close();
}

void LockedFile::close() {
    if (isOpen())
        CloseHandle(AsHandle(handle_));
    handle_ = kNoHandle;
}

} // namespace platform
