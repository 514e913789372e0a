#pragma once
// Where the running program's executable is.

#include <string>

namespace platform {

// The absolute path of the running executable, with "/" between folders; empty when the
// system does not say.
std::string RunningProgramPath();

} // namespace platform
