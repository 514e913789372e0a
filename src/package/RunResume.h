#pragma once
// The start of a package run with its journal: the journal beside the package is opened (and
// a run of the same package in another program refused), and the rows of an interrupted run of
// the same package are offered to the host. Accepted rows come first in the new run's rows, in
// the order their products finished; their products are not fetched again.
//
// Runs on the host's thread, inside the start of the run.

#include "package/RunHost.h"
#include "package/RunJournal.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace package {

// The run's journal, opened. Nothing when the run must not start: another program is making
// the same package (the message has been shown). A refused file in the journal's place is
// reported with a message and renamed; a journal that cannot be written is logged.
std::unique_ptr<RunJournal> OpenJournalForRun(RunHost& host, const std::string& packagePath,
                                              int packageType, const std::string& fingerprint);

struct ResumedRows {
    std::vector<bool> fromJournal; // per product of the run: its row came from the journal
    std::string rowsText;          // those rows, in journal order
    int rowCount = 0;
    std::vector<std::size_t> producedRows; // their list rows
    // The host declined to start afresh after a change: the run must not start.
    bool refused = false;
};

// Offers the journal's entries for the products of the new run (their offer ids, in list
// order) when any of them matches; the host decides. Declined, or nothing to continue: the
// journal starts afresh. Accepted: a log line says how many rows came from the journal. When
// settings or products changed since the interrupted run began, its rows are never taken: the
// host is asked whether to start afresh, and a refusal marks the result refused.
ResumedRows ResumeFromJournal(RunHost& host, RunJournal& journal,
                              const std::vector<std::string>& offerIds, int packageType);

// The log message of a journal that could not be written (GBK).
std::string JournalWriteFailedMessage(const RunJournal& journal);
// The log message, once at the start, of a run that cannot keep its journal at all (GBK).
std::string JournalUnavailableMessage(const RunJournal& journal);

// The question the window asks before continuing (GBK).
std::string ContinueQuestion(const InterruptedRun& run);

// Why an interrupted run cannot be continued after a change (GBK): names the package and what
// changed. The window asks after it whether to start afresh; the command line refuses with it.
std::string ChangedRunMessage(const InterruptedRun& run);

} // namespace package
