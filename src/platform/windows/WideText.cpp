#include "platform/windows/WideText.h"

#include <windows.h>

namespace platform::windows {
namespace {

// A path too long for the old limit (248 characters for a folder, 260 for a file) in the "\\?\"
// form, which the system takes up to 32767 characters long: made absolute and plain first, as that
// form takes the path literally.
std::wstring LongPathForm(const std::wstring& path) {
    constexpr std::size_t kOldFolderLimit = 248;
    if (path.size() < kOldFolderLimit || path.rfind(L"\\\\", 0) == 0)
        return path;
    const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0)
        return path;
    std::wstring full(length, L'\0');
    const DWORD written = GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
    if (written == 0 || written >= length)
        return path;
    full.resize(written);
    return L"\\\\?\\" + full;
}

} // namespace

std::wstring WidePath(const std::string& utf8) {
    if (utf8.empty())
        return {};
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                        length);
    for (wchar_t& c : wide)
        if (c == L'/')
            c = L'\\';
    return LongPathForm(wide);
}

std::string Utf8Text(const std::wstring& wide) {
    if (wide.empty())
        return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length,
                        nullptr, nullptr);
    return utf8;
}

std::string Utf8Path(const std::wstring& wide) {
    std::string utf8 = Utf8Text(wide);
    for (char& c : utf8)
        if (c == '\\')
            c = '/';
    return utf8;
}

} // namespace platform::windows
