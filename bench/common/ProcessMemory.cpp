/*
 * Reads a process's memory figures from its /proc files and sums them over the processes
 * descending from it. MemoryOf takes VmRSS, VmHWM, RssAnon and RssShmem from "status" and Pss from
 * "smaps_rollup", each through FieldKb, which scans its file line by line for the key; an
 * unreadable file or a missing key leaves that figure 0. MemoryOfTree keeps the given process's
 * figures apart and adds each descendant's into helpers, field by field, counting them.
 */
#include "ProcessMemory.h"

#include "support/ProcessTree.h"

#include <cstdlib>
#include <fstream>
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
        // The key must be followed directly by ':', so "Pss" matches "Pss:" but not a longer key
        // such as "Pss_Anon:". atol skips the spaces after the colon and stops at " kB".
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
    memory.ownKb = FieldKb(status, "RssAnon") + FieldKb(status, "RssShmem");
    return memory;
}

TreeMemory MemoryOfTree(pid_t pid) {
    TreeMemory tree;
    tree.program = MemoryOf(pid);
    for (pid_t helper : testing_support::DescendantProcesses(pid)) {
        const Memory memory = MemoryOf(helper);
        tree.helpers.residentKb += memory.residentKb;
        tree.helpers.peakResidentKb += memory.peakResidentKb;
        tree.helpers.proportionalKb += memory.proportionalKb;
        tree.helpers.ownKb += memory.ownKb;
        ++tree.helperCount;
    }
    return tree;
}

} // namespace bench
