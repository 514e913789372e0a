/*
 * Keeps the state a fetch runner and its worker share under one mutex. The worker publishes its
 * transfer, then either finishes or withdraws, and finally marks itself ended. The runner waits on
 * `ended_` and may abandon the exchange, which aborts whatever transfer is published at that
 * moment. Every change that can end a runner's wait (Final stage, worker ended, abandoned)
 * notifies `ended_` after the lock is released.
 */
#include "net/ExchangeFile.h"

#include "net/CurlTransfer.h"

namespace net {

bool ExchangeFile::publish(CurlTransfer& transfer) {
    std::lock_guard<std::mutex> guard(mutex_);
    // This check shares the lock with abandon, so either abandon sees the published transfer and
    // aborts it, or this sees the flag and publishes nothing.
    if (abandoned_)
        return false;
    stage_ = Stage::Interim;
    published_ = &transfer;
    return true;
}

void ExchangeFile::withdraw(FetchFailure failure) {
    std::lock_guard<std::mutex> guard(mutex_);
    published_ = nullptr;
    failure_ = failure;
}

bool ExchangeFile::finish(FetchResult result) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // The pointer is cleared even when the exchange was abandoned, so the runner never aborts
        // a transfer the worker is about to release.
        published_ = nullptr;
        if (abandoned_)
            return false;
        result_ = std::move(result);
        // `completed` is forced true whatever the worker passed.
        result_.completed = true;
        stage_ = Stage::Final;
    }
    // The runner may go on at once; closing the connection is left to the worker.
    ended_.notify_all();
    return true;
}

void ExchangeFile::markWorkerEnded() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        published_ = nullptr;
        workerEnded_ = true;
    }
    ended_.notify_all();
}

bool ExchangeFile::waitForWorker(std::chrono::steady_clock::duration limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate is checked before sleeping, so a limit of zero just polls, and a worker that
    // ended earlier returns true at once.
    return ended_.wait_for(lock, limit,
                           [this] { return workerEnded_ || stage_ == Stage::Final || abandoned_; });
}

void ExchangeFile::abandon() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        abandoned_ = true;
        // The pointer stays valid here because withdraw, finish and markWorkerEnded clear it under
        // this same lock.
        if (published_ != nullptr)
            published_->abort();
    }
    // A runner waiting on another thread (a cancelled fetch) goes on at once.
    ended_.notify_all();
}

bool ExchangeFile::abandoned() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return abandoned_;
}

ExchangeFile::Stage ExchangeFile::stage() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return stage_;
}

FetchFailure ExchangeFile::failure() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return failure_;
}

FetchResult ExchangeFile::takeResult() {
    std::lock_guard<std::mutex> guard(mutex_);
    // The result is moved out, so a second call gets a moved-from result.
    return std::move(result_);
}

} // namespace net
