/*
 * Starts each picture download in the pool and collects them through a shared State: a download
 * moves from inFlight (keyed by serial number) to the ended queue when the pool's callback fires,
 * and next() takes them from that queue in the order they ended. The pool's callbacks and the
 * cancellation hook capture the State, not the batch, so they may still run after the batch is
 * gone. One mutex guards all of State, so a cancellation and a callback never touch the same entry
 * at once.
 */
#include "net/DownloadBatch.h"

#include "net/ConnectionPool.h"
#include "net/CurlTransfer.h"
#include "net/PictureDownload.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

namespace net {
namespace {

struct Ended {
    std::size_t tag = 0;
    // Null for downloads refused before they started; their code then says why.
    std::shared_ptr<CurlTransfer> transfer; // null: never started
    CURLcode code = CURLE_ABORTED_BY_CALLBACK;
};

} // namespace

struct DownloadBatch::State {
    // Any thread: every download in flight ends at once, and none starts any more.
    void abortAll() {
        std::lock_guard lock(mutex);
        cancelled = true;
        for (auto& [serial, download] : inFlight)
            download.transfer->abort();
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool cancelled = false;
    std::size_t nextSerial = 0;
    std::map<std::size_t, Ended> inFlight; // by serial number
    std::deque<Ended> ended;               // in the order they ended
    // Counted at start, even for downloads that never started, so that next() hands every one of
    // them over.
    std::size_t pending = 0;               // in flight or ended, not yet handed over
};

DownloadBatch::DownloadBatch(std::shared_ptr<ConnectionPool> pool, int timeoutSeconds,
                             Cancellation* cancellation)
    : pool_(std::move(pool)), timeoutSeconds_(timeoutSeconds), state_(std::make_shared<State>()),
      registration_(OnCancel(cancellation, [state = state_] { state->abortAll(); })) {}

DownloadBatch::~DownloadBatch() {
    // Aborting is enough: late callbacks still find the State alive through their own shared
    // pointer.
    state_->abortAll();
}

void DownloadBatch::start(std::size_t tag, const std::string& url) {
    auto transfer = std::make_shared<CurlTransfer>(pool_);
    if (transfer->valid())
        SetUpPictureDownload(*transfer, url, timeoutSeconds_);
    std::size_t serial = 0;
    {
        std::lock_guard lock(state_->mutex);
        // A refused download still joins the ended queue, so a waiting next() wakes and returns it
        // with empty bytes.
        ++state_->pending;
        if (state_->cancelled || !transfer->valid()) {
            state_->ended.push_back(
                {tag, nullptr, state_->cancelled ? CURLE_ABORTED_BY_CALLBACK : CURLE_FAILED_INIT});
            state_->changed.notify_all();
            return;
        }
        serial = state_->nextSerial++;
        state_->inFlight.emplace(serial, Ended{tag, transfer, CURLE_OK});
    }
    // A cancellation from here on finds the transfer in flight and aborts it.
    pool_->start(std::move(transfer), [state = state_, serial](CURLcode code) {
        std::lock_guard lock(state->mutex);
        auto it = state->inFlight.find(serial);
        // The entry is always present: it is inserted before the pool starts the transfer and
        // erased only here.
        it->second.code = code;
        state->ended.push_back(std::move(it->second));
        state->inFlight.erase(it);
        state->changed.notify_all();
    });
}

DownloadBatch::Download DownloadBatch::next() {
    Ended download;
    {
        std::unique_lock lock(state_->mutex);
        // The wait ends only when some download has ended; with nothing pending it would never
        // end, hence the rule on pending().
        state_->changed.wait(lock, [this] { return !state_->ended.empty(); });
        download = std::move(state_->ended.front());
        state_->ended.pop_front();
        --state_->pending;
    }
    Download result;
    result.tag = download.tag;
    if (download.transfer == nullptr) {
        // A download that never started has no answer to read, only the code it was refused with;
        // bytes stay empty and status 0.
        result.failure = FetchFailureOf(download.code);
        return result;
    }
    PictureAnswer answer = PictureDownloadAnswer(*download.transfer, download.code);
    result.bytes = std::move(answer.bytes);
    result.failure = answer.failure;
    result.status = answer.status;
    return result;
}

std::size_t DownloadBatch::pending() const {
    std::lock_guard lock(state_->mutex);
    return state_->pending;
}

} // namespace net
