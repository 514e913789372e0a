#pragma once
// Writing a whole file so that a reader never sees half of it: the bytes go to a temporary file
// beside the target, which then replaces the target in one rename.

#include <string>
#include <string_view>

namespace app {

// False when the file could not be written; the target is then left as it was.
bool WriteFileAtomically(const std::string& path, std::string_view bytes);

} // namespace app
