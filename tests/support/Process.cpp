/*
 * Runs a program with posix_spawn. Standard input comes from a temporary file or /dev/null, and
 * standard output and error go to temporary files that are read back once the child has been
 * reaped. A loop polls every 5 ms. While it waits, it may send a chosen signal once, when the
 * output so far satisfies interruptWhen, and it kills the child with SIGKILL when the timeout
 * passes.
 */
#include "support/Process.h"

#include "support/TempDir.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace testing_support {

// Wraps the timeout into default options, so no input is given and nothing is interrupted.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         int timeoutSeconds) {
    ProcessOptions options;
    options.timeoutSeconds = timeoutSeconds;
    return RunProcess(program, args, options);
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options) {
    TempDir dir;
    const std::string outPath = dir.file("out"), errPath = dir.file("err");
    const std::string inPath = options.input.empty() ? "/dev/null" : dir.file("in");
    if (!options.input.empty())
        WriteFileBytes(inPath, options.input);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<char*> argv;
    // posix_spawn does not search PATH, so program must be a path. It also serves as argv[0].
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    ProcessResult result;
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // If spawning fails, the result is returned as built, and no output is read.
    if (spawned != 0)
        return result;

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(options.timeoutSeconds);
    std::optional<Clock::time_point> signalled;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            if (signalled)
                result.secondsFromSignalToExit =
                    std::chrono::duration<double>(Clock::now() - *signalled).count();
            break;
        }
        // The whole standard output is read again on each pass until the signal has been sent. It
        // is sent at most once.
        if (!signalled && options.interruptWhen && options.interruptWhen(ReadFileBytes(outPath))) {
            kill(pid, options.signal);
            signalled = Clock::now();
        }
        if (std::chrono::steady_clock::now() > deadline) {
            // The child is reaped after SIGKILL, and status -1 marks the timeout so that no exit
            // code is set.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            status = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // An exit code is set only for a normal exit. A child ended by a signal leaves exitCode as
    // built.
    if (status != -1 && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    // Both files are read before the TempDir removes them when the function returns.
    result.out = ReadFileBytes(outPath);
    result.err = ReadFileBytes(errPath);
    return result;
}

} // namespace testing_support
