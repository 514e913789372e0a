#include "ProcessMemory.h"

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <map>
#include <string>

namespace bench {
namespace {

std::string ProcFile(pid_t pid, const char* name) {
    return "/proc/" + std::to_string(pid) + "/" + name;
}

// The value in kilobytes of the line "key:   N kB" of a /proc file.
long FieldKb(const std::string& file, const std::string& key) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, key.size(), key) == 0 && line.size() > key.size() &&
            line[key.size()] == ':')
            return std::atol(line.c_str() + key.size() + 1);
    }
    return 0;
}

} // namespace

Memory MemoryOf(pid_t pid) {
    Memory memory;
    const std::string status = ProcFile(pid, "status");
    memory.residentKb = FieldKb(status, "VmRSS");
    memory.peakResidentKb = FieldKb(status, "VmHWM");
    memory.proportionalKb = FieldKb(ProcFile(pid, "smaps_rollup"), "Pss");
    return memory;
}

std::vector<pid_t> Descendants(pid_t pid) {
    std::map<pid_t, std::vector<pid_t>> children;
    if (DIR* proc = opendir("/proc")) {
        while (dirent* entry = readdir(proc)) {
            char* end = nullptr;
            const long number = std::strtol(entry->d_name, &end, 10);
            if (*end != '\0' || number <= 0)
                continue;
            std::ifstream stat(ProcFile(static_cast<pid_t>(number), "stat"));
            std::string text((std::istreambuf_iterator<char>(stat)),
                             std::istreambuf_iterator<char>());
            // The command name in parentheses may hold spaces: the fields follow the last ')'.
            const std::size_t close = text.rfind(')');
            char state = 0;
            long parent = 0;
            if (close != std::string::npos &&
                std::sscanf(text.c_str() + close + 1, " %c %ld", &state, &parent) == 2 &&
                state != 'Z')
                children[static_cast<pid_t>(parent)].push_back(static_cast<pid_t>(number));
        }
        closedir(proc);
    }
    std::vector<pid_t> found;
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
    std::string arguments((std::istreambuf_iterator<char>(command)),
                          std::istreambuf_iterator<char>());
    const std::size_t type = arguments.find("--type=");
    if (type == std::string::npos)
        return "?";
    return arguments.substr(type + 7, arguments.find('\0', type) - type - 7);
}

TreeMemory MemoryOfTree(pid_t pid) {
    TreeMemory tree;
    tree.program = MemoryOf(pid);
    for (pid_t helper : Descendants(pid)) {
        const Memory memory = MemoryOf(helper);
        tree.helpers.residentKb += memory.residentKb;
        tree.helpers.peakResidentKb += memory.peakResidentKb;
        tree.helpers.proportionalKb += memory.proportionalKb;
        ++tree.helperCount;
    }
    return tree;
}

} // namespace bench
