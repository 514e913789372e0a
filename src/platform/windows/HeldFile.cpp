// Held files on Windows: made with CreateFileW (CREATE_NEW), held by a lock on one byte far
// beyond any real end of file (so that a library writing the file by name is never hindered by
// it), put in place by a rename through a handle on the same file.
//
// The holding handle asks for no DELETE access: the C library's fopen shares reading and writing
// but not deleting, so a library could not open the file by name while we held it with DELETE.
// Renaming and removing go through a second handle, opened for that step alone.
//
// A file for the user alone gets an access list of its own for the current user only, wherever
// it lives: a folder outside the user's profile (a portable install) may let others in.

#include "platform/HeldFile.h"

#include "platform/windows/OwnerOnly.h"
#include "platform/windows/WideText.h"

#include <random>
#include <vector>
#include <windows.h>

namespace platform {
namespace {

constexpr DWORD kHoldOffsetHigh = 0x7FFFFFFF; // the held byte, at 2^63 - 2^32
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE AsHandle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

bool Hold(HANDLE file, bool wait) {
    OVERLAPPED at{};
    at.OffsetHigh = kHoldOffsetHigh;
    const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
    return LockFileEx(file, flags, 0, 1, 0, &at) != 0;
}

std::string RandomName() {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string name(kUniqueNameLength, 'X');
    for (char& c : name)
        c = kLetters[pick(random)];
    return name;
}

// The file of `held` opened anew by `path` for deleting or renaming it; INVALID_HANDLE_VALUE when
// the name no longer leads to that file.
HANDLE OpenForDelete(HANDLE held, const std::string& path) {
    const HANDLE file =
        CreateFileW(windows::WidePath(path).c_str(), DELETE | SYNCHRONIZE, kShareAll, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return file;
    BY_HANDLE_FILE_INFORMATION a, b;
    if (GetFileInformationByHandle(held, &a) && GetFileInformationByHandle(file, &b) &&
        a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
        a.nFileIndexLow == b.nFileIndexLow)
        return file;
    CloseHandle(file);
    return INVALID_HANDLE_VALUE;
}

} // namespace

HeldFile::HeldFile(const std::string& prefix) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string name = prefix + RandomName();
        const HANDLE file =
            CreateFileW(windows::WidePath(name).c_str(),
                        GENERIC_READ | GENERIC_WRITE | READ_CONTROL | WRITE_DAC, kShareAll, nullptr,
                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS)
                continue;
            return;
        }
        if (Hold(file, true)) {
            path_ = std::move(name);
            handle_ = reinterpret_cast<std::intptr_t>(file);
            return;
        }
        CloseHandle(file);
    }
}

HeldFile::~HeldFile() {
    // The lock goes with the handle.
    if (valid())
        CloseHandle(AsHandle(handle_));
}

bool HeldFile::write(std::string_view bytes) {
    if (!valid())
        return false;
    std::size_t written = 0;
    while (written < bytes.size()) {
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1u << 30));
        DWORD done = 0;
        if (!WriteFile(AsHandle(handle_), bytes.data() + written, chunk, &done, nullptr) ||
            done == 0)
            return false;
        written += done;
    }
    return true;
}

bool HeldFile::replace(const std::string& target, bool ownerOnly) {
    if (!valid() || !FlushFileBuffers(AsHandle(handle_)))
        return false;
    if (ownerOnly && !windows::RestrictToCurrentUser(AsHandle(handle_)))
        return false;
    const HANDLE file = OpenForDelete(AsHandle(handle_), path_);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const std::wstring name = windows::WidePath(target);
    std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::copy(name.begin(), name.end(), rename->FileName);
    rename->FileName[name.size()] = L'\0';
    const bool renamed = SetFileInformationByHandle(file, FileRenameInfo, rename,
                                                    static_cast<DWORD>(buffer.size())) != 0;
    CloseHandle(file);
    return renamed;
}

void HeldFile::remove() {
    if (!valid())
        return;
    const HANDLE file = OpenForDelete(AsHandle(handle_), path_);
    if (file == INVALID_HANDLE_VALUE)
        return;
    FILE_DISPOSITION_INFO dispose{};
    dispose.DeleteFile = TRUE;
    SetFileInformationByHandle(file, FileDispositionInfo, &dispose, sizeof dispose);
    CloseHandle(file);
}

void RemoveUnheldFiles(const std::string& folder, const std::string& nameStart) {
    WIN32_FIND_DATAW found;
    const HANDLE search =
        FindFirstFileW(windows::WidePath(folder + "/" + nameStart + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            continue;
        const std::string name = windows::Utf8Path(found.cFileName);
        if (name.size() != nameStart.size() + kUniqueNameLength || name.rfind(nameStart, 0) != 0)
            continue;
        const HANDLE file = CreateFileW(
            windows::WidePath(folder + "/" + name).c_str(), GENERIC_READ | DELETE, kShareAll,
            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            continue;
        // Removed only while we hold it: a writer holds its file from creation on.
        if (Hold(file, false)) {
            FILE_DISPOSITION_INFO dispose{};
            dispose.DeleteFile = TRUE;
            SetFileInformationByHandle(file, FileDispositionInfo, &dispose, sizeof dispose);
        }
        CloseHandle(file);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

} // namespace platform
