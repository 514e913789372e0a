/*
 * Finds the user's home, config, data, cache and documents folders on Linux-style systems. Home
 * comes from HOME, or else from the password database, and loses any trailing slashes. Each XDG
 * variable wins when absolute; otherwise a fixed subfolder of home is used. Documents come from
 * user-dirs.dirs in the config folder, else home/Documents if it is a folder, else home itself. An
 * empty home leaves each derived folder empty unless its variable is set.
 */
#include "platform/UserFolders.h"

#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// An environment variable that holds an absolute path; relative and empty values are ignored,
// as the XDG rules ask.
std::string AbsoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

bool IsFolder(const std::string& path) {
    struct stat status {};
    // An empty path is refused before stat is asked.
    return !path.empty() && stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// XDG_DOCUMENTS_DIR from user-dirs.dirs: a line XDG_DOCUMENTS_DIR="$HOME/Documents" or an
// absolute path. Empty when absent or in another form.
std::string DocumentsFromUserDirs(const std::string& configHome, const std::string& home) {
    if (configHome.empty())
        return {};
    std::ifstream file(configHome + "/user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DOCUMENTS_DIR=\"";
    while (std::getline(file, line)) {
        // Only lines beginning exactly with the key count, so indented or unquoted entries are
        // skipped.
        if (line.compare(0, key.size(), key) != 0)
            continue;
        const std::size_t end = line.find('"', key.size());
        if (end == std::string::npos)
            return {};
        std::string value = line.substr(key.size(), end - key.size());
        // With home "/home/a", "$HOME/Docs" becomes "/home/a/Docs".
        if (value.compare(0, 5, "$HOME") == 0) {
            if (home.empty())
                return {};
            value = home + value.substr(5);
        }
        // "$HOME/" alone means "no documents folder": the home folder itself.
        while (value.size() > 1 && value.back() == '/')
            value.pop_back();
        // Anything that is still relative after substitution is rejected.
        return value.empty() || value[0] != '/' ? std::string() : value;
    }
    return {};
}

} // namespace

UserFolders CurrentUserFolders() {
    UserFolders user;
    user.home = AbsoluteVariable("HOME");
    if (user.home.empty()) {
        // A password entry with a relative folder gives an empty home.
        if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr)
            user.home = entry->pw_dir[0] == '/' ? entry->pw_dir : "";
    }
    // The loop stops at one character, so a home of "/" stays "/".
    while (user.home.size() > 1 && user.home.back() == '/')
        user.home.pop_back();
    const auto orUnderHome = [&](const char* variable, const char* below) {
        std::string path = AbsoluteVariable(variable);
        // With XDG_CONFIG_HOME unset and home "/home/a", the config folder is "/home/a/.config";
        // with no home it stays empty.
        return !path.empty() || user.home.empty() ? path : user.home + below;
    };
    user.configHome = orUnderHome("XDG_CONFIG_HOME", "/.config");
    user.dataHome = orUnderHome("XDG_DATA_HOME", "/.local/share");
    user.cacheHome = orUnderHome("XDG_CACHE_HOME", "/.cache");
    // Runs after configHome is set, since user-dirs.dirs is read from it.
    user.documents = DocumentsFromUserDirs(user.configHome, user.home);
    if (user.documents.empty() && !user.home.empty())
        user.documents = IsFolder(user.home + "/Documents") ? user.home + "/Documents" : user.home;
    return user;
}

} // namespace platform
