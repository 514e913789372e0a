#pragma once
// What a package run asks of the front end that hosts it: a way to run work on the host's own
// thread, the operation log, messages, the completion window and the run's controls.
//
// Workers never wait for the host: whatever they have for it (a log line, a row mark, the end
// of the run) they post, and the posted tasks run on the host's thread in the order they were
// posted. So a host whose thread is busy, or is tearing the run down, can never deadlock with a
// worker; a Qt host needs nothing but queued calls.

#include "package/RunSettings.h"

#include <functional>
#include <string>

namespace package {

enum class RunControls {
    Running, // start disabled; pause and stop enabled; list, add, import, change, delete, clear off
    Idle,    // the opposite
};

struct CompletionCounts {
    int productTotal = 0;
    int rowCount = 0;    // rows in the written package
    int failedCount = 0; // products without a row in the written package
    bool packageWritten = false;
    // False: the counts of a run that still goes, as they stand (rows produced so far, products
    // ended without a row so far); its package is not written yet.
    bool finished = true;
};

// A package path whose previous run was cut short (a crash, a kill, a power cut): its journal
// holds the rows of `finishedProducts` products of the new run.
struct InterruptedRun {
    std::string packagePath; // GBK
    int finishedProducts = 0;
    int productTotal = 0; // products of the new run
    // What changed since the interrupted run began (GBK names joined by "、"); empty: nothing.
    // Its rows then must not be mixed with the new run's.
    std::string changes;
};

// Where a run stands: shown while it goes (the status bar).
struct RunProgress {
    int productsDone = 0; // products whose work has ended, with or without a row
    int productTotal = 0;
    int rowCount = 0;
    int failedCount = 0; // products whose work has ended without a row
};

class RunHost {
public:
    virtual ~RunHost() = default;

    // Any thread; never waits. Runs `task` later on the host's thread; tasks run one at a time
    // in the order they were posted.
    virtual void post(std::function<void()> task) = 0;

    // The rest is called on the host's thread only.

    // Appends one complete operation log line (GBK).
    virtual void appendLogLine(const std::string& line) = 0;
    virtual void showMessage(const std::string& text, const std::string& title) = 0;
    virtual void openCompletionWindow(const CompletionCounts& counts) = 0;
    virtual void setRunControls(RunControls controls) = 0;
    virtual void showProgress(const RunProgress& /*progress*/) {}
    // Asked at the start of a run when the package path has an interrupted run to continue:
    // true takes its finished products from the journal, false starts afresh. A host that
    // cannot ask starts afresh.
    virtual bool continueInterruptedRun(const InterruptedRun& /*run*/) { return false; }
    // Asked instead when settings or products changed since the interrupted run began, so its
    // rows cannot be taken: true starts afresh, false starts no run at all (the journal stays).
    virtual bool startAfreshAfterChanges(const InterruptedRun& /*run*/) { return true; }
    // The run has ended: its package file was written (or could not be) and the completion
    // window is open. No worker of it posts anything any more; the host may release the run.
    virtual void runEnded() {}
};

} // namespace package
