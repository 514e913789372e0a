#pragma once
// The rights the program runs with.

namespace platform {

// True when the program runs as the POSIX superuser (root). Always false on Windows, where no
// account has the traits that matter here (the browser engine's sandbox works for every user).
bool RunsAsRoot();

} // namespace platform
