#pragma once
// The engine's UTF-8 paths as std::filesystem paths and back, the same bytes on every system
// (on Windows a narrow path would be read in the C library's code page instead).

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

inline std::filesystem::path PathOfUtf8(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string Utf8OfPath(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

// The same with "/" between folders on every system, as the engine's own paths are.
inline std::string GenericUtf8OfPath(const std::filesystem::path& path) {
    const std::u8string utf8 = path.generic_u8string();
    return std::string(utf8.begin(), utf8.end());
}

} // namespace platform
