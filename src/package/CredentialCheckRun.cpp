/*
 * Runs TestAppKeys for a list of credentials on an engine thread and forwards each outcome through
 * callbacks held in a shared State. The thread's lambda holds its own reference to the State, so
 * the State outlives the handle when the owner drops it early; destroying the handle cancels.
 * Calls to the callbacks and their clearing in cancel() share one mutex, which is how cancel()
 * keeps any callback from running after it returns. A process-wide count of live threads lets
 * shutdown wait for them.
 */
#include "package/CredentialCheckRun.h"

#include "app/EngineThreads.h"
#include "app/RunningCount.h"
#include "net/Cancellation.h"
#include "text/Digest.h"

#include <mutex>

namespace package {

namespace {

// Never destroyed: a check thread that outlives the program's wait still finds it.
app::RunningCount& LiveChecks() {
    static auto* count = new app::RunningCount;
    return *count;
}

} // namespace

struct CredentialCheckRun::State {
    ApiCredentialList credentials;
    KeyCheckOptions options;
    std::string tokenFile;
    net::Cancellation cancellation;
    // Guards the callbacks, which cancel() clears; they run under it.
    std::mutex callbackMutex;
    Report report;
    Finished finished;

    void run() {
        // The run's own cancellation replaces any the caller set, so cancel() reaches the request
        // in flight.
        options.cancellation = &cancellation;
        TestAppKeys(credentials, options, tokenFile,
                    [this](std::size_t index, const KeyTest& test) {
                        // Because report runs under this lock, a callback calling cancel() would
                        // lock the same mutex again.
                        std::lock_guard lock(callbackMutex);
                        if (report)
                            report(index, test);
                    });
        std::lock_guard lock(callbackMutex);
        if (finished)
            finished();
    }
};

CredentialCheckRun::CredentialCheckRun(std::shared_ptr<State> state) : state_(std::move(state)) {}

CredentialCheckRun::~CredentialCheckRun() {
    cancel();
}

std::shared_ptr<CredentialCheckRun> CredentialCheckRun::start(ApiCredentialList credentials,
                                                              KeyCheckOptions options,
                                                              std::string tokenFile, Report report,
                                                              Finished finished) {
    auto state = std::make_shared<State>();
    state->credentials = std::move(credentials);
    state->options = std::move(options);
    state->tokenFile = std::move(tokenFile);
    state->report = std::move(report);
    state->finished = std::move(finished);
    // Counted before the thread starts, so a waiter cannot see zero between start and the thread's
    // first step.
    LiveChecks().add();
    const bool started = app::StartEngineThread([state] {
        state->run();
        text::ReleaseDigestThreadState();
        LiveChecks().remove();
    });
    // Without a thread, finished is still called, under the lock, on the caller's own thread.
    if (!started) {
        // No thread: the check ends at once, with nothing reported.
        LiveChecks().remove();
        std::lock_guard lock(state->callbackMutex);
        if (state->finished)
            state->finished();
    }
    // The constructor is private, so make_shared cannot reach it.
    return std::shared_ptr<CredentialCheckRun>(new CredentialCheckRun(state));
}

void CredentialCheckRun::cancel() {
    // The callbacks go first, so the outcome of the aborted request reaches nobody.
    {
        std::lock_guard lock(state_->callbackMutex);
        state_->report = nullptr;
        state_->finished = nullptr;
    }
    // Cancelling after the callbacks are cleared means whatever the aborted request yields finds
    // no callback.
    state_->cancellation.cancel();
}

std::size_t LiveCredentialChecks() {
    return LiveChecks().value();
}

bool WaitForCredentialChecks(std::chrono::milliseconds limit) {
    // True when the count reached zero within `limit`.
    return LiveChecks().waitForZero(limit);
}

} // namespace package
