#pragma once
// Picture downloads that run side by side through a connection pool, started one by one and
// collected as they end, in whatever order they end. Each download is the plain GET of
// DownloadBytes: its bytes, or empty bytes on any failure.
//
// A cancellation aborts every download in flight (they end at once with empty bytes) and every
// download started afterwards. Letting the batch go aborts what is still in flight; it never
// waits for it.

#include "net/Cancellation.h"
#include "net/FetchFailure.h"

#include <cstddef>
#include <memory>
#include <string>

namespace net {

class ConnectionPool;

class DownloadBatch {
public:
    struct Download {
        std::size_t tag = 0; // as given to start()
        std::string bytes;
        FetchFailure failure = FetchFailure::None; // why the bytes are empty, as far as known
        long status = 0;                           // the HTTP status; 0 when none came
    };

    // `pool` must not be null.
    DownloadBatch(std::shared_ptr<ConnectionPool> pool, int timeoutSeconds,
                  Cancellation* cancellation);
    ~DownloadBatch();
    DownloadBatch(const DownloadBatch&) = delete;
    DownloadBatch& operator=(const DownloadBatch&) = delete;

    // Starts downloading `url`; its result will carry `tag`.
    void start(std::size_t tag, const std::string& url);
    // Waits until a started download has ended and hands it over. Only call it while a
    // download is in flight or ended and not yet handed over (pending() > 0).
    Download next();
    // Downloads started and not yet handed over.
    std::size_t pending() const;

    struct State; // shared with the pool's callbacks

private:
    const std::shared_ptr<ConnectionPool> pool_;
    const int timeoutSeconds_;
    const std::shared_ptr<State> state_;
    Cancellation::Registration registration_;
};

} // namespace net
