#pragma once
// The package run: five workers turn every product of the list into one package row; the
// worker that finishes last applies the hyperlink setting and writes the package file, and the
// host's thread then removes the finished products from the list and opens the completion
// window. Pause and stop act at the workers' safe points: before taking a product and after
// every network request or download; a stop also aborts the requests and downloads in flight.
//
// Every finished row also goes to the run's journal beside the package file, which goes once
// the package is written. A run cut short (a crash, a kill, the program ending) leaves its
// journal, and the next run of the same package may take those rows instead of fetching their
// products again: they come first in the package, in the order they finished, followed by the
// rows of the new run as its products finish.
//
// Everything but the workers runs on the host's thread, which owns the list. The run reads the
// products once at start (the host keeps the list's rows in place while a run goes), reads its
// settings from a thread-safe holder, and reaches the host only through posted tasks; nothing on
// the host's thread ever waits for a worker.

#include "catalogue/CatalogueRecorder.h"
#include "collect/ProductList.h"
#include "package/AccessTokenSource.h"
#include "package/ProductApi.h"
#include "package/RunHost.h"
#include "package/RunSettings.h"
#include "package/WorkerContext.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace package {

struct RunConfig {
    ApiCredentialList credentials;
    std::string gatewayHost;
    int workerCount = 5;
    int fetchTimeoutSeconds = 0; // Open API requests; 0 means 90 seconds
    int pictureTimeoutSeconds = 60;
    // The workers' connections are kept alive between requests, in one pool for the run with
    // at most 8 connections to one host. Off: every request opens and closes its own
    // connection and a product's pictures come one after the other.
    bool keepAlive = true;
    // A product's pictures fetched at a time by one worker (with keepAlive only).
    int picturesAtOnce = 4;
    // The operation that fetches each product (SERVER/product_api).
    ProductApi productApi = ProductApi::OfferGet;
    // The member's access tokens, shared by the workers; none: requests carry no token.
    std::shared_ptr<AccessTokenSource> tokens;
    // Every finished product goes to this catalogue's queue (none: nothing is recorded), as
    // filled by this operation.
    std::shared_ptr<catalogue::CatalogueRecorder> catalogue;
    std::string sourceOperation = "offer.get";
};

class PackageRun {
public:
    PackageRun(collect::ProductList& list, RunHost& host, std::shared_ptr<RunSettings> settings,
               RunConfig config);
    // Stops a running run and lets go of the host and the list at once; never waits for a
    // worker. A run that is already writing its package still writes it, but reports nothing.
    ~PackageRun();
    PackageRun(const PackageRun&) = delete;
    PackageRun& operator=(const PackageRun&) = delete;

    // The start button. False when a check refused the run (its message was shown).
    bool start();
    // The same with the keys and connection settings of this run, which the runs after it keep
    // until they are given others.
    bool start(RunConfig config);
    // The pause button: pauses when its caption reads "暂停", continues otherwise.
    void pauseOrContinue();
    // The stop button: the workers leave at once (their transfers are aborted) and nothing of
    // the run reaches the host any more: no log line, no row mark, no file, no completion. The
    // run's journal goes too: a stopped run is not continued.
    void stop();
    // Ends the run as stop() does, but as a crash would: its journal stays, so the next run of
    // the same package can continue it (a program told to end from outside).
    void interrupt();

    bool isRunning() const;
    // What the completion window shows: the running run's counts as they stand, else those of
    // the last run that ended (zeros before the first; a stopped run has none).
    CompletionCounts completionCounts() const;
    // Workers of the running run that wait at a safe point now (all of them, once a pause has
    // taken hold).
    int heldWorkers() const;
    // The caption of the pause button (GBK): "暂停" or "继续".
    std::string pauseCaption() const { return pauseCaption_; }

    struct RunState; // shared by the workers of one run

private:
    void halt(bool keepJournal);

    collect::ProductList& list_;
    RunHost& host_;
    const std::shared_ptr<RunSettings> settings_;
    RunConfig config_;
    std::shared_ptr<RunState> current_;
    CompletionCounts lastEnded_;
    std::string pauseCaption_;
};

// Package workers still running, those of stopped runs included.
std::size_t LivePackageWorkers();
// Waits until no package worker runs any more, at most `limit`; true when none runs. A program
// that ends calls this before it tears libcurl down.
bool WaitForPackageWorkers(std::chrono::milliseconds limit);

} // namespace package
