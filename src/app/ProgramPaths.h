#pragma once
// Where the program keeps its files: the folder of the executable (a portable install), the
// options file beside it and the default package path.

#include <string>
#include <string_view>

namespace app {

// The folder that holds the running executable, without a trailing "/".
std::string ProgramDirectory();

// <directory>/options/options.ini
std::string OptionsPath(std::string_view programDirectory);

// <directory>/aliT<seconds>.csv, with seconds counted from 1970-01-01 08:00:00 local time;
// empty when there is no directory (a user without a home folder), so that no package is
// proposed in the root folder.
std::string DefaultPackagePath(std::string_view programDirectory, long long secondsSince0800);

} // namespace app
