#include "package/CredentialCheckRun.h"

#include "net/Cancellation.h"
#include "text/Digest.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace package {

namespace {

std::mutex liveMutex;
std::condition_variable liveChanged;
std::size_t liveChecks = 0;

} // namespace

struct CredentialCheckRun::State {
    ApiCredentialList credentials;
    KeyCheckOptions options;
    net::Cancellation cancellation;
    // Guards the callbacks, which cancel() clears; they run under it.
    std::mutex callbackMutex;
    Report report;
    Finished finished;

    void run() {
        options.cancellation = &cancellation;
        for (std::size_t index = 0; index < credentials.size(); ++index) {
            if (cancellation.cancelled())
                break;
            const KeyCheck check = CheckAppKey(credentials[index], options);
            std::lock_guard lock(callbackMutex);
            if (report)
                report(index, check);
        }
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
                                                              Report report, Finished finished) {
    auto state = std::make_shared<State>();
    state->credentials = std::move(credentials);
    state->options = std::move(options);
    state->report = std::move(report);
    state->finished = std::move(finished);
    {
        std::lock_guard lock(liveMutex);
        ++liveChecks;
    }
    std::thread([state] {
        state->run();
        text::ReleaseDigestThreadState();
        std::lock_guard lock(liveMutex);
        --liveChecks;
        liveChanged.notify_all();
    }).detach();
    return std::shared_ptr<CredentialCheckRun>(new CredentialCheckRun(state));
}

void CredentialCheckRun::cancel() {
    // The callbacks go first, so the outcome of the aborted request reaches nobody.
    {
        std::lock_guard lock(state_->callbackMutex);
        state_->report = nullptr;
        state_->finished = nullptr;
    }
    state_->cancellation.cancel();
}

std::size_t LiveCredentialChecks() {
    std::lock_guard lock(liveMutex);
    return liveChecks;
}

bool WaitForCredentialChecks(std::chrono::milliseconds limit) {
    std::unique_lock lock(liveMutex);
    return liveChanged.wait_for(lock, limit, [] { return liveChecks == 0; });
}

} // namespace package
