#pragma once
// Where the program keeps its files, decided in one place for every front end.
//
// A program whose folder the user may write (the build folder, a copied folder) is portable:
// the options file, the Excel export and the default package path stay beside the executable.
// An installed program (a folder the user cannot write, or a system program folder such as
// /usr/bin) keeps the same files in the user's own folders, by the XDG rules:
//
//   what                    portable                      installed
//   options file            <program>/options/options.ini $XDG_CONFIG_HOME/tallowmere/options.ini
//   the program's own data  <program>/data                $XDG_DATA_HOME/tallowmere
//   temp.xls                <program>/temp.xls            $XDG_CACHE_HOME/tallowmere/temp.xls
//   default package folder  <program>                     <documents>/Tallowmere
//   cookie file             $XDG_DATA_HOME/tallowmere/cookies.txt in both
//
// An installed program never reads an options file left in its own folder: the user's file is
// the only one. Paths are native file-system paths (UTF-8 on Linux), never GBK texts.

#include "platform/UserFolders.h"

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
    bool homeKnown = true;        // false: an installed program has no user folders to use
};

// The user's folders as the environment gives them (platform/UserFolders.h).
using platform::UserFolders;

// Reads the environment and the user database.
UserFolders CurrentUserFolders();

// True when the program may keep its files in `directory`: the user may write it and it is not
// a system program folder. Root running /usr/bin/tallowmere may write /usr/bin, and still keeps
// its files in its own folders.
bool IsPortableDirectory(const std::string& directory);

// The decision itself, pure, for tests.
FilePlaces DecideFilePlaces(const std::string& programDirectory, bool portable,
                            const UserFolders& user);

// The places of the running program.
FilePlaces CurrentFilePlaces();

// Why an installed program cannot keep its files where `places` say (no home folder known, or a
// folder it needs that the user may not write), as a message for the user (GBK); empty when it
// can, and always for a portable program.
std::string FilePlacesProblem(const FilePlaces& places);

// Creates `folder` and its missing parents, the new ones for the user alone. True when the
// folder exists afterwards.
bool CreateFolders(const std::string& folder);

} // namespace app
