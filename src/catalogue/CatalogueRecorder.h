#pragma once
// Records every fetched product in the catalogue without ever holding up the one who fetched
// it: record() puts the product in a queue and returns; one writer thread of its own opens the
// file, digests the pictures and the description, and writes what has queued up in one
// transaction at a time.
//
// Nothing the writer meets stops a run: a corrupt file is moved aside and a new one started, a
// file held by another instance is waited for (what comes meanwhile queues), a full disk or a
// file of a newer program ends the recording for this recorder. Each of these is said once,
// through the notice callback, from the writer thread.

#include "catalogue/Catalogue.h"
#include "catalogue/CatalogueEntry.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace catalogue {

// A finished product as a worker hands it over: the entry without its digests, the files and
// texts they are made of.
struct FetchedProduct {
    CatalogueEntry entry;
    std::vector<std::string> pictureFiles; // parallel to entry.pictures; empty: not downloaded
    std::string description;               // the cleaned description
};

class CatalogueRecorder {
public:
    // Any thread; a message (GBK, ending in "\r\n") the user should read.
    using Notice = std::function<void(const std::string& message)>;
    // Called on the writer thread with every completed entry, written or not.
    using Observer = std::function<void(const CatalogueEntry& entry)>;

    // Starts the writer thread; none when no thread could be started. An empty path writes
    // nothing: the products are completed and told to the observer only.
    static std::shared_ptr<CatalogueRecorder> Start(std::string path, Notice notice,
                                                    CatalogueOptions options = {});
    // Lets the writer end once it has written what is queued; never waits for it.
    ~CatalogueRecorder();
    CatalogueRecorder(const CatalogueRecorder&) = delete;
    CatalogueRecorder& operator=(const CatalogueRecorder&) = delete;

    // Any thread, never waits for the disk.
    void record(FetchedProduct product);
    // Waits until every product recorded before the call is written or given up, at most
    // `limit`; true when it was.
    bool flush(std::chrono::milliseconds limit);
    // Replaces the observer (none: nothing is told).
    void setObserver(Observer observer);
    // True once the writer has a file it writes to.
    bool recording() const;

    struct Shared;

private:
    explicit CatalogueRecorder(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    std::shared_ptr<Shared> shared_;
};

// The completed entry: digests of the picture files (an unreadable file gives an empty digest)
// and of the description.
CatalogueEntry CompleteEntry(const FetchedProduct& product);

} // namespace catalogue
