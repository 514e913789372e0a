#pragma once
// The package run: five workers turn every product of the list into one package row; the
// worker that finishes last applies the hyperlink setting, writes the package file, removes the
// finished products from the list and opens the completion window. Pause and stop act at the
// workers' safe points: before taking a product and after every network request or download.

#include "package/RunHost.h"
#include "package/WorkerContext.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace package {

struct RunConfig {
    ApiCredentialList credentials;
    std::string gatewayHost;
    int workerCount = 5;
    int fetchTimeoutSeconds = 0; // Open API requests; 0 means 90 seconds
    int pictureTimeoutSeconds = 60;
};

class PackageRun {
public:
    PackageRun(RunHost& host, RunConfig config);
    // Stops a running run and waits for every worker thread to end.
    ~PackageRun();
    PackageRun(const PackageRun&) = delete;
    PackageRun& operator=(const PackageRun&) = delete;

    // The start button. False when a check refused the run (its message was shown).
    bool start();
    // The pause button: pauses when its caption reads "暂停", continues otherwise.
    void pauseOrContinue();
    // The stop button. Does not wait for the workers; a stopped run writes nothing more.
    void stop();

    bool isRunning() const;
    // The caption of the pause button (GBK): "暂停" or "继续".
    std::string pauseCaption() const { return pauseCaption_; }

    // Waits until every worker started so far has ended (the headless front end and tests).
    void waitForWorkers();

    struct RunState; // shared by the workers of one run

private:
    RunHost& host_;
    const RunConfig config_;
    std::shared_ptr<RunState> current_;
    std::vector<std::thread> threads_;
    std::string pauseCaption_;
};

} // namespace package
