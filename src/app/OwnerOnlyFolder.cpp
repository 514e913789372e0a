#include "app/OwnerOnlyFolder.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

namespace app {

bool MakeOwnerOnlyFolder(const std::string& path) {
    if (path.empty())
        return false;
    std::error_code error;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent, error);
    if (mkdir(path.c_str(), 0700) == 0)
        return true;
    if (errno != EEXIST)
        return false;
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return false;
    return (status.st_mode & 0777) == 0700 || chmod(path.c_str(), 0700) == 0;
}

} // namespace app
