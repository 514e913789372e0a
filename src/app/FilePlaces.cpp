#include "app/FilePlaces.h"

#include "app/ProgramPaths.h"

#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace app {
namespace {

// An environment variable that holds an absolute path; relative and empty values are ignored,
// as the XDG rules ask.
std::string AbsoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

bool IsFolder(const std::string& path) {
    struct stat status {};
    return !path.empty() && stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// XDG_DOCUMENTS_DIR from user-dirs.dirs: a line XDG_DOCUMENTS_DIR="$HOME/Documents" or an
// absolute path. Empty when absent or in another form.
std::string DocumentsFromUserDirs(const std::string& configHome, const std::string& home) {
    std::ifstream file(configHome + "/user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DOCUMENTS_DIR=\"";
    while (std::getline(file, line)) {
        if (line.compare(0, key.size(), key) != 0)
            continue;
        const std::size_t end = line.find('"', key.size());
        if (end == std::string::npos)
            return {};
        std::string value = line.substr(key.size(), end - key.size());
        if (value.compare(0, 5, "$HOME") == 0)
            value = home + value.substr(5);
        // "$HOME/" alone means "no documents folder": the home folder itself.
        while (value.size() > 1 && value.back() == '/')
            value.pop_back();
        return value.empty() || value[0] != '/' ? std::string() : value;
    }
    return {};
}

} // namespace

UserFolders CurrentUserFolders() {
    UserFolders user;
    user.home = AbsoluteVariable("HOME");
    if (user.home.empty()) {
        if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr)
            user.home = entry->pw_dir[0] == '/' ? entry->pw_dir : "";
    }
    const auto orUnderHome = [&](const char* variable, const char* below) {
        std::string path = AbsoluteVariable(variable);
        return !path.empty() || user.home.empty() ? path : user.home + below;
    };
    user.configHome = orUnderHome("XDG_CONFIG_HOME", "/.config");
    user.dataHome = orUnderHome("XDG_DATA_HOME", "/.local/share");
    user.cacheHome = orUnderHome("XDG_CACHE_HOME", "/.cache");
    user.documents = DocumentsFromUserDirs(user.configHome, user.home);
    if (user.documents.empty() && !user.home.empty())
        user.documents = IsFolder(user.home + "/Documents") ? user.home + "/Documents" : user.home;
    return user;
}

bool IsPortableDirectory(const std::string& directory) {
    if (directory == "/usr" || directory.compare(0, 5, "/usr/") == 0)
        return false;
    return access(directory.c_str(), W_OK) == 0;
}

FilePlaces DecideFilePlaces(const std::string& programDirectory, bool portable,
                            const UserFolders& user) {
    FilePlaces places;
    places.portable = portable;
    places.programDirectory = programDirectory;
    places.cookieFilePath =
        user.dataHome.empty() ? std::string() : user.dataHome + "/tallowmere/cookies.txt";
    if (portable) {
        places.optionsPath = OptionsPath(programDirectory);
        places.dataDirectory = programDirectory + "/data";
        places.excelExportPath = programDirectory + "/temp.xls";
        places.packageDirectory = programDirectory;
        return places;
    }
    if (user.home.empty() && (user.configHome.empty() || user.dataHome.empty())) {
        places.problem = "no home folder is known for this user (HOME is not set)";
        return places;
    }
    places.optionsPath = user.configHome + "/tallowmere/options.ini";
    places.dataDirectory = user.dataHome + "/tallowmere";
    places.excelExportPath = user.cacheHome + "/tallowmere/temp.xls";
    places.packageDirectory = (user.documents.empty() ? user.home : user.documents) + "/Tallowmere";
    return places;
}

FilePlaces CurrentFilePlaces() {
    const std::string directory = ProgramDirectory();
    return DecideFilePlaces(directory, IsPortableDirectory(directory), CurrentUserFolders());
}

} // namespace app
