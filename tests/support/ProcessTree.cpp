/*
 * Reads Linux /proc to find a process's living descendants and to sort browser engine helper
 * processes into kinds. ReadStat parses /proc/<pid>/stat for the state letter and parent pid, and
 * every other function builds on it. DescendantProcesses scans /proc once into a
 * parent-to-children map and walks that map from the given pid. HelperKind reads the NUL-separated
 * command line and asks for the parent's kind to tell a forked page process from the zygote. Each
 * result is a snapshot: processes can start or end between reads.
 */
#include "support/ProcessTree.h"

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <map>

namespace testing_support {
namespace {

// For pid 1234 and "stat" this gives "/proc/1234/stat".
std::string ProcFile(pid_t pid, const char* name) {
    return "/proc/" + std::to_string(pid) + "/" + name;
}

// State and parent of a process; false when it is gone.
bool ReadStat(pid_t pid, char& state, long& parent) {
    // When the process is gone the stream fails and `text` stays empty, so rfind finds no ')' and
    // false is returned.
    std::ifstream stat(ProcFile(pid, "stat"));
    const std::string text((std::istreambuf_iterator<char>(stat)),
                           std::istreambuf_iterator<char>());
    // The command name in parentheses may hold spaces: the fields follow the last ')'.
    const std::size_t close = text.rfind(')');
    // For "1234 (my prog) S 1000 ..." the text after the last ')' yields state 'S' and parent
    // 1000.
    return close != std::string::npos &&
           std::sscanf(text.c_str() + close + 1, " %c %ld", &state, &parent) == 2;
}

} // namespace

std::vector<pid_t> DescendantProcesses(pid_t pid) {
    std::map<pid_t, std::vector<pid_t>> children;
    if (DIR* proc = opendir("/proc")) {
        while (dirent* entry = readdir(proc)) {
            char* end = nullptr;
            // Entries such as "self" or "." leave `end` on a non-NUL character and are skipped.
            const long number = std::strtol(entry->d_name, &end, 10);
            char state = 0;
            long parent = 0;
            // Zombies are left out of the map, so they never appear among the descendants.
            if (*end == '\0' && number > 0 && ReadStat(static_cast<pid_t>(number), state, parent) &&
                state != 'Z')
                children[static_cast<pid_t>(parent)].push_back(static_cast<pid_t>(number));
        }
        closedir(proc);
    }
    std::vector<pid_t> found;
    // Depth-first walk with an explicit stack: `pid` itself is not included, and the order is not
    // by depth.
    std::vector<pid_t> next = {pid};
    while (!next.empty()) {
        const pid_t current = next.back();
        next.pop_back();
        for (pid_t child : children[current]) {
            found.push_back(child);
            next.push_back(child);
        }
    }
    return found;
}

std::string HelperKind(pid_t pid) {
    std::ifstream command(ProcFile(pid, "cmdline"));
    const std::string arguments((std::istreambuf_iterator<char>(command)),
                                std::istreambuf_iterator<char>());
    // The arguments are separated by NUL bytes, and "--type=" is searched across all of them.
    const std::size_t type = arguments.find("--type=");
    if (type == std::string::npos) {
        // Without a type, the first argument (the program path) decides.
        const std::string program = arguments.substr(0, arguments.find('\0'));
        return program.ends_with("tallowmere-page-loader") ? "page-loader" : "?";
    }
    // The kind runs from just after the 7 characters of "--type=" to the next NUL, so
    // "--type=zygote\0..." gives "zygote".
    const std::string kind = arguments.substr(type + 7, arguments.find('\0', type) - type - 7);
    // A page process is forked from the zygote and keeps its command line.
    char state = 0;
    long parent = 0;
    // Asking the parent recurses up one level for each zygote ancestor.
    if (kind == "zygote" && ReadStat(pid, state, parent) &&
        HelperKind(static_cast<pid_t>(parent)) == "zygote")
        return "renderer";
    return kind;
}

bool ProcessRuns(pid_t pid) {
    char state = 0;
    long parent = 0;
    // A vanished process and a zombie both count as not running.
    return ReadStat(pid, state, parent) && state != 'Z';
}

} // namespace testing_support
