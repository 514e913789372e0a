#pragma once
// The record a fetch runner shares with its request worker, and nothing else: the request, the
// interim record in which the worker publishes its transfer just before it starts the blocking
// calls, and the final record with the result. Runner and worker each hold it through a
// shared_ptr, so it is released by whichever of the two finishes last.
//
// A runner that gives up abandons the exchange: it raises the abandoned flag and aborts the
// published transfer, which makes the worker's blocking calls return. The abandoned worker then
// writes nothing more and ends on its own; no thread is ever killed.

#include "net/FetchRequest.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace net {

class CurlTransfer;

class ExchangeFile {
public:
    enum class Stage {
        Request, // only the request: the worker wrote nothing
        Interim, // the worker published its transfer; no result
        Final,   // the worker delivered its result
    };

    explicit ExchangeFile(FetchRequest request) : request_(std::move(request)) {}
    ExchangeFile(const ExchangeFile&) = delete;
    ExchangeFile& operator=(const ExchangeFile&) = delete;

    // Never changes after construction, so the worker reads it without a lock.
    const FetchRequest& request() const { return request_; }

    // Worker: writes the interim record and publishes `transfer` so that the runner can abort
    // it. False (and nothing published) when the exchange was abandoned already.
    bool publish(CurlTransfer& transfer);
    // Worker: withdraws the published transfer, leaving the interim record (no result), and
    // notes why no result came.
    void withdraw(FetchFailure failure = FetchFailure::BrokenOff);
    // Worker: withdraws the transfer and writes the final record. False, writing nothing, when
    // the exchange was abandoned meanwhile.
    bool finish(FetchResult result);
    // Worker thread: the worker has returned.
    void markWorkerEnded();

    // Runner: waits up to `limit` until the worker has written its final record or ended, or the
    // exchange was abandoned; true when one of them happened. The worker may still be releasing
    // its transfer when this returns.
    bool waitForWorker(std::chrono::steady_clock::duration limit);
    // Runner (or a cancellation, from any thread): gives the exchange up, aborts the published
    // transfer, if any, and ends a runner's wait.
    void abandon();
    bool abandoned() const;

    Stage stage() const;
    // Why the worker delivered no result (BrokenOff when it gave no reason).
    FetchFailure failure() const;
    // Runner, after the worker ended: the final result (moved out).
    FetchResult takeResult();

private:
    const FetchRequest request_;
    mutable std::mutex mutex_;
    std::condition_variable ended_;
    Stage stage_ = Stage::Request;
    CurlTransfer* published_ = nullptr;
    bool abandoned_ = false;
    bool workerEnded_ = false;
    FetchFailure failure_ = FetchFailure::BrokenOff;
    FetchResult result_;
};

} // namespace net
