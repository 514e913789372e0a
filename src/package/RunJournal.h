#pragma once
// The journal of a package run, beside the package file ("<package>.journal", for the user
// alone): a header that names the package path and type and holds the fingerprint of the
// run's settings and products, then one record per product whose
// row the run has made, appended and flushed as the product finishes. A run cut short by a
// crash, a kill or a power cut leaves whole records (and at most one torn record at the end,
// which is ignored), so the next run of the same package can take those rows instead of
// fetching their products again.
//
// The journal is locked while its run goes: a second program that opens it learns that the
// package is being made. It goes once the package is written, and when the user stops the run.
// A file in its place that is damaged, not ours, or of another package path or type is never
// read as a journal: it is renamed and a new journal begun.

#include "platform/LockedFile.h"

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace package {

struct JournalEntry {
    int productNumber = 0; // in the run that made the row (1-based list position)
    std::string offerId;
    int packageType = 5;
    std::string row; // the package row, quote placeholders included
    // The main picture files the row names (GBK paths): the row counts as done only while they
    // are all on the disk.
    std::vector<std::string> pictures{};
};

// The package path followed by ".journal" (GBK, like the package path).
std::string JournalPath(std::string_view packagePath);

// The header that opens a journal (with the fingerprint of its run's settings and products),
// and the record of one entry.
std::string JournalHeaderBytes(std::string_view packagePath, int packageType,
                               std::string_view fingerprint);
std::string JournalEntryBytes(const JournalEntry& entry);

// How many whole entries the journal `bytes` holds (a torn last record not counted); -1 when
// they are no journal of ours.
int JournalEntryCount(std::string_view bytes);

// Which products the entries stand for, given the offer ids of the products of the new run in
// list order: each entry of `packageType` takes the product at its own number when that product
// has its offer id, otherwise the first product with its offer id that no entry has taken. For
// each entry, in order, the product's 0-based index, or -1 when no product is left for it (the
// product left the list, or the entry is of another package type).
std::vector<long> MatchJournalEntries(const std::vector<std::string>& offerIds,
                                      const std::vector<JournalEntry>& entries, int packageType);

class RunJournal {
public:
    enum class State {
        Open,        // ready for entries; entries() holds those of an interrupted run
        Busy,        // another program runs this package now; nothing was touched
        Unavailable, // no journal can be kept (the folder cannot be written)
    };
    enum class Refusal {
        None,
        Damaged,      // the file was damaged or not a journal of ours
        OtherPackage, // the file was the journal of another package path or type
    };
    enum class Append {
        Kept,   // the entry is on the disk
        Failed, // it could not be written: the journal keeps its whole records and takes no more
        Off,    // the journal takes no entries (closed, removed or failed before)
    };

    RunJournal() = default;
    RunJournal(const RunJournal&) = delete;
    RunJournal& operator=(const RunJournal&) = delete;

    // Opens the journal of the package at `packagePath` (GBK) for a run of `packageType` whose
    // settings and products have `fingerprint` (FingerprintText), taking its lock. A journal of
    // an interrupted run of the same package and type yields its entries (a torn last record is
    // dropped) and what changed since its run began; a refused file is renamed aside first.
    void open(const std::string& packagePath, int packageType, const std::string& fingerprint);

    State state() const { return state_; }
    Refusal refusal() const { return refusal_; }
    // Where a refused file now is (GBK); empty when it could not be renamed.
    const std::string& setAsidePath() const { return setAsidePath_; }
    // The journal's own path, and the package path it belongs to (GBK).
    const std::string& path() const { return path_; }
    const std::string& packagePath() const { return packagePath_; }
    const std::vector<JournalEntry>& entries() const { return entries_; }
    // The parts of the fingerprint that changed since the interrupted run began (GBK names
    // joined by "、"); empty when nothing did or there is no interrupted run.
    const std::string& changes() const { return changes_; }
    // A write of the journal failed (a full disk): it takes no entries from then on.
    bool writeFailed() const;

    // Forgets the entries of the interrupted run: the journal starts anew with its header.
    void startAfresh();
    // Any thread.
    Append append(const JournalEntry& entry);
    // The package is written, or the user stopped the run: the journal goes.
    void remove();
    // The run ends without its package (the program goes): the journal stays for a later run.
    void close();

private:
    // The file holds the header alone from now on (with the lock held).
    void restartFile();

    mutable std::mutex mutex_;
    State state_ = State::Unavailable;
    Refusal refusal_ = Refusal::None;
    std::string path_;
    std::string packagePath_;
    std::string setAsidePath_;
    std::string header_;
    std::vector<JournalEntry> entries_;
    std::string changes_;
    platform::LockedFile file_;
    std::size_t wholeLength_ = 0; // bytes of whole records in the file
    bool writeFailed_ = false;
};

} // namespace package
