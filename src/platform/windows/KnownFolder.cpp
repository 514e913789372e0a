/*
 * Looks up a known folder's path through the shell; empty on failure, and the returned buffer is
 * freed either way.
 */
#include "platform/windows/KnownFolder.h"

namespace platform::windows {

std::wstring KnownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::wstring folder;
    if (SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path) == S_OK)
        folder = path;
    CoTaskMemFree(path);
    return folder;
}

} // namespace platform::windows
