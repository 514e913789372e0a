#pragma once
// Memory figures of a process and of the processes it started, read from /proc, for the
// benchmarks that measure what the windowed program costs beside its browser engine's helper
// processes (listed by support/ProcessTree.h). Linux only; a figure that cannot be read is 0.

#include "support/ProcessTree.h"

#include <sys/types.h>

namespace bench {

struct Memory {
    long residentKb = 0;     // VmRSS
    long peakResidentKb = 0; // VmHWM
    // Proportional set size: shared pages divided among the processes sharing them, so the
    // figures of a process tree add up without counting a shared page twice.
    long proportionalKb = 0;
    // Memory of its own (RssAnon + RssShmem): what is resident but not a page of a file, such
    // as the code of the browser engine's library, which the kernel reads again when needed.
    long ownKb = 0;
};

Memory MemoryOf(pid_t pid);

struct TreeMemory {
    Memory program;
    Memory helpers; // summed over every descendant
    int helperCount = 0;
    long residentInAllKb() const { return program.residentKb + helpers.residentKb; }
    long proportionalInAllKb() const { return program.proportionalKb + helpers.proportionalKb; }
    long ownInAllKb() const { return program.ownKb + helpers.ownKb; }
    long peakInAllKb() const { return program.peakResidentKb + helpers.peakResidentKb; }
};

TreeMemory MemoryOfTree(pid_t pid);

inline double Megabytes(long kilobytes) {
    return static_cast<double>(kilobytes) / 1024.0;
}

} // namespace bench
