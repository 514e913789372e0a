#pragma once
// Runs a program of the project (a front end) as a child process for end-to-end tests.

#include <string>
#include <vector>

namespace testing_support {

struct ProcessResult {
    int exitCode = -1; // -1 when the program could not be started or did not end normally
    std::string out;   // standard output
    std::string err;   // standard error
};

// Runs `program` with `args`, waits for it and returns its exit code and output. The child is
// killed after `timeoutSeconds`.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         int timeoutSeconds = 60);

} // namespace testing_support
