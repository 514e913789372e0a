#pragma once
// Access lists that let the current user alone at a file, wherever it lives.

#include <windows.h>

namespace platform::windows {

// Gives the open file (opened with WRITE_DAC) an access list of its own, inheriting nothing from
// its folder, that lets the current user alone at it. True on success.
bool RestrictToCurrentUser(HANDLE file);

} // namespace platform::windows
