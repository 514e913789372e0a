/*
 * Gets the running executable's path as UTF-8 with forward slashes, doubling the buffer until the
 * whole name fits.
 */
#include "platform/ProgramFile.h"

#include "platform/windows/WideText.h"

#include <windows.h>

namespace platform {

std::string RunningProgramPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        // A length equal to the buffer size means the name was cut short.
        if (length < path.size()) {
            path.resize(length);
            return windows::Utf8Path(path);
        }
        path.resize(path.size() * 2); // cut short: a longer buffer
    }
}

} // namespace platform
