#pragma once
// Writing a whole file so that a reader never sees half of it: the bytes go to a temporary file
// beside the target, which then replaces the target in one rename.
//
// Every write has a temporary file of its own (".<name>.tmp-" and six random characters, in the
// target's folder), so two programs saving the same file at once never mix their bytes: the
// last rename wins and the file is always one whole version. A writer holds a lock on its
// temporary file until the rename; a temporary file of the same target that nobody holds (left
// by a program killed before its rename) is removed by the next write of that target.

#include <functional>
#include <string>
#include <string_view>

namespace app {

// Who may read the written file: the usual permissions of a new file of the user (the file
// creation mask applies), or the user alone (0600, from the moment the file exists).
enum class FileAccess { Usual, OwnerOnly };

// False when the file could not be written; the target is then left as it was.
bool WriteFileAtomically(const std::string& path, std::string_view bytes,
                         FileAccess access = FileAccess::Usual);

// The same for a writer that makes the file itself by name (a library that opens its output):
// `write` gets the temporary file's path, fills it and says whether it succeeded; the temporary
// file then replaces the target. False, and the target left as it was, when `write` fails or the
// replacement does.
bool ReplaceFileThroughTemporary(const std::string& path,
                                 const std::function<bool(const std::string& temporary)>& write,
                                 FileAccess access = FileAccess::Usual);

// The start of the names of the temporary files of `path`: its folder, "/.", its name, ".tmp-".
std::string TemporaryFilePrefix(const std::string& path);

// Removes the temporary files in `folder` (not below it) that nobody holds: those of writes cut
// short by a kill, whatever their targets were.
void RemoveLeftTemporaryFiles(const std::string& folder);

} // namespace app
