#pragma once
// What a program does first on each system.

#include <string>
#include <vector>

namespace platform {

// The program's arguments after its name, as UTF-8 (on Windows read from the wide command line,
// so that characters outside the system's code page survive). On Windows the console is set to
// show UTF-8 too.
std::vector<std::string> StartProgram(int argc, char** argv);

} // namespace platform
