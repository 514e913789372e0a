#pragma once
// The user's and the system's known folders on Windows.

#include <string>
#include <windows.h>

#include <shlobj.h>

namespace platform::windows {

// The path of a known folder (FOLDERID_...), as Windows spells it; empty when it has none.
std::wstring KnownFolder(REFKNOWNFOLDERID id);

} // namespace platform::windows
