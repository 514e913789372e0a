#pragma once
// Where the program keeps its files, decided in one place for every front end.
//
// A program whose folder the user may write (the build folder, a copied folder) is portable:
// the options file, the Excel export and the default package path stay beside the executable.
// An installed program (a folder the user cannot write, or one under /usr) keeps the same files
// in the user's own folders, by the XDG rules:
//
//   what                    portable                      installed
//   options file            <program>/options/options.ini $XDG_CONFIG_HOME/tallowmere/options.ini
//   the program's own data  <program>/data                $XDG_DATA_HOME/tallowmere
//   temp.xls                <program>/temp.xls            $XDG_CACHE_HOME/tallowmere/temp.xls
//   default package folder  <program>                     <documents>/Tallowmere
//   cookie file             $XDG_DATA_HOME/tallowmere/cookies.txt in both
//
// Paths are native file-system paths (UTF-8 on Linux), never GBK texts.

#include <string>

namespace app {

struct FilePlaces {
    bool portable = true;
    std::string programDirectory; // the executable's folder, without a trailing "/"
    std::string optionsPath;      // options.ini
    std::string dataDirectory;    // the program's own files
    std::string excelExportPath;  // temp.xls
    std::string packageDirectory; // the folder of the default package path
    std::string cookieFilePath;   // the engine's cookie store on disk
    std::string problem;          // why the user's folders cannot be used; empty when they can
};

// The user's folders as the environment gives them. Empty where unknown.
struct UserFolders {
    std::string home;       // $HOME when absolute, else the user database's home folder
    std::string configHome; // $XDG_CONFIG_HOME when absolute, else <home>/.config
    std::string dataHome;   // $XDG_DATA_HOME when absolute, else <home>/.local/share
    std::string cacheHome;  // $XDG_CACHE_HOME when absolute, else <home>/.cache
    std::string documents;  // XDG_DOCUMENTS_DIR of user-dirs.dirs, else <home>/Documents
                            // when it exists, else <home>
};

// Reads the environment and the user database.
UserFolders CurrentUserFolders();

// True when the program may keep its files in `directory`: the user may write it and it is not
// a system folder (under /usr).
bool IsPortableDirectory(const std::string& directory);

// The decision itself, pure, for tests.
FilePlaces DecideFilePlaces(const std::string& programDirectory, bool portable,
                            const UserFolders& user);

// The places of the running program.
FilePlaces CurrentFilePlaces();

} // namespace app
