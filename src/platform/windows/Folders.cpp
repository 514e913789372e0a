#include "platform/Folders.h"

#include "platform/windows/KnownFolder.h"
#include "platform/windows/WideText.h"

#include <cwctype>
#include <windows.h>

namespace platform {
namespace {

// True when `path` is `folder` or lies inside it; Windows paths ignore case.
bool IsUnder(const std::wstring& path, const std::wstring& folder) {
    if (folder.empty() || path.size() < folder.size())
        return false;
    for (std::size_t i = 0; i < folder.size(); ++i)
        if (std::towlower(path[i]) != std::towlower(folder[i]))
            return false;
    return path.size() == folder.size() || path[folder.size()] == L'\\';
}

} // namespace

bool MayWriteFolder(const std::string& folder) {
    // Access lists decide, which the permission bits do not show: a file made and removed at
    // once is the only sure test.
    const std::wstring probe = windows::WidePath(folder + "/.tallowmere-write-test-" +
                                                 std::to_string(GetCurrentProcessId()));
    const HANDLE file = CreateFileW(
        probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

bool IsSystemProgramFolder(const std::string& folder) {
    const std::wstring path = windows::WidePath(folder);
    for (REFKNOWNFOLDERID id : {FOLDERID_ProgramFiles, FOLDERID_ProgramFilesX86, FOLDERID_Windows})
        if (IsUnder(path, windows::KnownFolder(id)))
            return true;
    return false;
}

bool CreatePrivateFolder(const std::string& folder) {
    // A new folder in the user's profile inherits an access list for the user alone.
    const std::wstring path = windows::WidePath(folder);
    if (CreateDirectoryW(path.c_str(), nullptr))
        return true;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool NarrowToPrivateFolder(const std::string& folder) {
    // The access list of a folder in the user's profile is the user's already; a junction is
    // refused as a link is elsewhere.
    const DWORD attributes = GetFileAttributesW(windows::WidePath(folder).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

} // namespace platform
