/*
 * Folder checks and creation on POSIX through stat, access, mkdir and chmod, where private means
 * mode 0700.
 */
#include "platform/Folders.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool MayWriteFolder(const std::string& folder) {
    struct stat status {};
    // Creating a file needs both write and search permission on the folder, hence W_OK with X_OK.
    return !folder.empty() && stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           access(folder.c_str(), W_OK | X_OK) == 0;
}

bool IsSystemProgramFolder(const std::string& folder) {
    // The slash keeps a sibling such as "/usrlocal" from counting.
    return folder == "/usr" || folder.compare(0, 5, "/usr/") == 0;
}

bool CreatePrivateFolder(const std::string& folder) {
    if (mkdir(folder.c_str(), 0700) == 0)
        return true;
    struct stat status {};
    // A folder that already exists counts as success, whatever its permissions.
    return errno == EEXIST && stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool NarrowToPrivateFolder(const std::string& folder) {
    struct stat status {};
    // lstat, so a symbolic link to a folder is refused.
    if (lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return false;
    // chmod runs only when the permission bits are not 0700 already.
    return (status.st_mode & 0777) == 0700 || chmod(folder.c_str(), 0700) == 0;
}

} // namespace platform
