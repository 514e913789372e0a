#pragma once
// The folders the desktop gives the user who runs the program, for an installed program's
// files. Paths are absolute, with "/" between folders (UTF-8); empty where unknown.
//
// On POSIX desktops they follow the XDG base directory rules: $XDG_CONFIG_HOME, $XDG_DATA_HOME
// and $XDG_CACHE_HOME when they hold absolute paths (relative and empty values are ignored),
// else the usual folders under the home folder; the documents folder from user-dirs.dirs. On
// Windows they are the user's known folders (roaming and local application data, documents).

#include <string>

namespace platform {

struct UserFolders {
    std::string home;       // $HOME when absolute, else the user database's home folder
    std::string configHome; // $XDG_CONFIG_HOME, else <home>/.config
    std::string dataHome;   // $XDG_DATA_HOME, else <home>/.local/share
    std::string cacheHome;  // $XDG_CACHE_HOME, else <home>/.cache
    std::string documents;  // XDG_DOCUMENTS_DIR of user-dirs.dirs, else <home>/Documents
                            // when it exists, else <home>
};

UserFolders CurrentUserFolders();

} // namespace platform
