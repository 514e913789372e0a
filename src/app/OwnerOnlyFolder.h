#pragma once
// A folder that only its owner may enter: made with those permissions from the start (never
// made readable first and narrowed later), for files that hold secrets.

#include <string>

namespace app {

// Makes `path` (its parent folders with the usual permissions) as a folder of mode 0700; a
// folder that exists already is narrowed to 0700. False when it cannot be made, is not a
// folder, or cannot be narrowed.
bool MakeOwnerOnlyFolder(const std::string& path);

} // namespace app
