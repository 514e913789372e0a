/*
 * Makes a folder that only its owner may enter, creating any missing parents with the usual
 * permissions first.
 */
#include "app/OwnerOnlyFolder.h"

#include "platform/Folders.h"
#include "platform/Utf8Path.h"

#include <filesystem>

namespace app {

bool MakeOwnerOnlyFolder(const std::string& path) {
    if (path.empty())
        return false;
    std::error_code error;
    const std::filesystem::path parent = platform::PathOfUtf8(path).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent, error);
    // Both steps must succeed. The narrowing also covers a folder that already existed with wider
    // permissions.
    return platform::CreatePrivateFolder(path) && platform::NarrowToPrivateFolder(path);
}

} // namespace app
