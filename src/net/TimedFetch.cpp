/*
 * Runs one exchange on a worker thread and waits for it on the calling thread. The ExchangeFile is
 * held through a shared_ptr by the caller, the worker thread and the cancellation callback, so it
 * lives until the last of them lets go; the outcome is read from its abandoned(), stage() and
 * failure().
 */
#include "net/TimedFetch.h"

#include "net/Cancellation.h"
#include "net/ExchangeFile.h"
#include "net/Fetch.h"
#include "net/FetchThreads.h"
#include "net/RequestWorker.h"

#include <algorithm>
#include <chrono>
#include <memory>

namespace net {

std::chrono::seconds TimedFetchTimeout(int timeoutSeconds) {
    // For example 0 or -5 gives 90 seconds, 30 gives 30.
    return std::chrono::seconds(timeoutSeconds > 0 ? timeoutSeconds : 90);
}

namespace {

// How often a waiting fetch with a pump lets the window process its events.
constexpr std::chrono::milliseconds kPumpInterval(15);

// Waits up to `limit` for the worker (see ExchangeFile::waitForWorker), processing the
// window's events every few milliseconds when there is a pump.
bool WaitForWorker(ExchangeFile& file, std::chrono::milliseconds limit, EventPump* pump) {
    if (pump == nullptr)
        return file.waitForWorker(limit);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return file.waitForWorker(std::chrono::milliseconds(0));
        if (file.waitForWorker(
                std::min<std::chrono::steady_clock::duration>(deadline - now, kPumpInterval)))
            return true;
        pump->processPendingEvents();
    }
}

} // namespace

FetchResult TimedFetch(const FetchRequest& request, std::chrono::milliseconds timeout,
                       Cancellation* cancellation, EventPump* pump) {
    auto file = std::make_shared<ExchangeFile>(request);
    // A cancellation abandons the exchange, which also ends the wait below.
    const Cancellation::Registration registration =
        OnCancel(cancellation, [file] { file->abandon(); });
    FetchResult failed;
    failed.failure = FetchFailure::Cancelled;
    // Covers a cancellation that abandoned the exchange before any thread started.
    if (file->abandoned())
        return failed;
    failed.failure = FetchFailure::BrokenOff;
    // failed is reused: a worker thread that could not be started reports BrokenOff.
    if (!StartFetchThread(file, RequestWorker))
        return failed;
    const bool ended = WaitForWorker(*file, timeout, pump);
    // A worker that ended but was abandoned meanwhile still counts as cancelled; on time-out,
    // abandoning the exchange lets its transfer be aborted.
    if (!ended || file->abandoned()) {
        failed.failure = file->abandoned() ? FetchFailure::Cancelled : FetchFailure::TimedOut;
        file->abandon();
        return failed;
    }
    // Any stage short of Final means the worker withdrew, and its recorded failure is passed on.
    if (file->stage() != ExchangeFile::Stage::Final) {
        failed.failure = file->failure();
        return failed;
    }
    return file->takeResult();
}

FetchResult TimedFetch(const FetchRequest& request, int timeoutSeconds,
                       Cancellation* cancellation) {
    return TimedFetch(request, TimedFetchTimeout(timeoutSeconds), cancellation);
}

std::string TimedFetch(FetchRequest request, int timeoutSeconds, std::string* headersOut,
                       std::string* cookiesOut, Cancellation* cancellation) {
    // The request is taken by value so these flags can be set without touching the caller's copy.
    request.wantHeaders = headersOut != nullptr;
    request.wantCookies = cookiesOut != nullptr;
    FetchResult result = TimedFetch(request, timeoutSeconds, cancellation);
    if (!result.completed)
        return {};
    if (headersOut != nullptr)
        *headersOut = std::move(result.headers);
    if (cookiesOut != nullptr)
        *cookiesOut = std::move(result.cookies);
    return std::move(result.body);
}

std::string TimedFetch(const std::string& url, int timeoutSeconds, Cancellation* cancellation,
                       const std::shared_ptr<ConnectionPool>& connections) {
    FetchRequest request;
    request.url = url;
    request.connections = connections;
    return TimedFetch(request, timeoutSeconds, cancellation).body;
}

} // namespace net
