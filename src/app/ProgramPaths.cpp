/*
 * Derives the program's folder from the running executable's path, and builds the options and
 * default package paths from it by joining strings.
 */
#include "app/ProgramPaths.h"

#include "platform/ProgramFile.h"

namespace app {

std::string ProgramDirectory() {
    const std::string path = platform::RunningProgramPath();
    if (path.empty())
        return ".";
    std::size_t slash = path.rfind('/');
    // A path without a slash gives "." and a program directly in the root, such as "/prog", gives
    // "/". Otherwise everything before the last slash is kept, so "/opt/t/bin/t" gives
    // "/opt/t/bin".
    return slash == std::string::npos || slash == 0 ? std::string(slash == 0 ? "/" : ".")
                                                    : path.substr(0, slash);
}

std::string OptionsPath(std::string_view programDirectory) {
    return std::string(programDirectory) + "/options/options.ini";
}

std::string DefaultPackagePath(std::string_view programDirectory, long long secondsSince0800) {
    if (programDirectory.empty())
        return {};
    return std::string(programDirectory) + "/aliT" + std::to_string(secondsSince0800) + ".csv";
}

} // namespace app
