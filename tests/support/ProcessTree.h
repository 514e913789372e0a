#pragma once
// The processes a process started, read from /proc (Linux): the browser engine's helper
// processes of a window under test, or of a benchmarked program.

#include <string>
#include <sys/types.h>
#include <vector>

namespace testing_support {

// The living processes below `pid` (children, grandchildren, ...).
std::vector<pid_t> DescendantProcesses(pid_t pid);

// The helper kind of a browser engine process: what it names on its command line ("zygote",
// "utility", ...), "renderer" for a page process forked from the zygote, "page-loader" for the
// window's page loader, "?" for any other.
std::string HelperKind(pid_t pid);

// Whether process `pid` still runs (a zombie does not).
bool ProcessRuns(pid_t pid);

} // namespace testing_support
