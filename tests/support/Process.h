#pragma once
// Runs a program of the project (a front end) as a child process for end-to-end tests.

#include <csignal>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

struct ProcessResult {
    int exitCode = -1; // -1 when the program could not be started or did not end normally
    std::string out;   // standard output
    std::string err;   // standard error
    double secondsFromSignalToExit = -1; // when a signal was sent
};

struct ProcessOptions {
    int timeoutSeconds = 60;
    // Asked with the standard output so far while the program runs; once it says yes, the
    // program gets `signal` (as from Ctrl-C).
    std::function<bool(const std::string& out)> interruptWhen;
    int signal = SIGINT;
    std::string input; // standard input (empty: /dev/null)
};

// Runs `program` with `args`, waits for it and returns its exit code and output. The child is
// killed after `timeoutSeconds`.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         int timeoutSeconds = 60);
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options);

} // namespace testing_support
