#pragma once
// Reading a secret typed at the terminal without showing it.

#include <string>

namespace platform {

// One line from standard input, without its line end. When standard input is a terminal, what
// is typed is not echoed. False at the end of the input with nothing read.
bool ReadLineHidden(std::string& line);

} // namespace platform
