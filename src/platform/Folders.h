#pragma once
// What the program may do with a folder. Paths are UTF-8 with "/" between folders.

#include <string>

namespace platform {

// True when this user may create files in `folder`: it exists, its file system is writable and
// its permissions let them.
bool MayWriteFolder(const std::string& folder);

// True for a folder where the system keeps installed programs: anything under /usr on POSIX
// systems; the program folders and the system folder on Windows. A program there keeps its files
// in the user's folders even when its user may write beside it (root, an administrator), so that
// running it with those rights never litters the system's folders.
bool IsSystemProgramFolder(const std::string& folder);

// Creates the folder, one level, readable by this user alone. True when the folder exists
// afterwards.
bool CreatePrivateFolder(const std::string& folder);

// Narrows an existing folder to this user alone. False when `folder` is no folder (a link to
// one included) or cannot be narrowed.
bool NarrowToPrivateFolder(const std::string& folder);

} // namespace platform
