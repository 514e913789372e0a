#pragma once
// UTF-8 paths of the engine and the UTF-16 paths of the Windows API.

#include <string>

namespace platform::windows {

// The UTF-16 form of a UTF-8 path, "/" turned into "\".
std::wstring WidePath(const std::string& utf8);

// The UTF-8 form of a UTF-16 path, "\" turned into "/".
std::string Utf8Path(const std::wstring& wide);

// The UTF-8 form of a UTF-16 text, unchanged otherwise.
std::string Utf8Text(const std::wstring& wide);

} // namespace platform::windows
