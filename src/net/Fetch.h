#pragma once
// The entry points through which the rest of the engine reaches the network. Every call
// returns the response body as bytes and gives empty bytes on failure; none throws.

#include "net/FetchFailure.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace net {

class Cancellation;
class ConnectionPool;

// Keeps a window alive while the engine waits. The windowed program processes its pending
// events; headless callers pass none.
class EventPump {
public:
    virtual ~EventPump() = default;
    // Processes the events that are pending now and returns.
    virtual void processPendingEvents() = 0;
    // Keeps processing events as they come for about `duration`, then returns.
    virtual void waitFor(std::chrono::milliseconds duration) = 0;
};

// GET of `url` on a thread of its own, abandoned after timeoutSeconds (0: 90 seconds) or when
// `cancellation` is cancelled (then the result is empty at once). With `connections`, the
// request goes over a kept connection of that pool; without, over a connection of its own.
std::string TimedFetch(const std::string& url, int timeoutSeconds = 0,
                       Cancellation* cancellation = nullptr,
                       const std::shared_ptr<ConnectionPool>& connections = nullptr);

// GET of a listing page; "http://" is put in front of an address without a scheme and the
// caller's `url` receives the prefixed address. On time-out (default 60 seconds; 0 times out at
// once) the page is kPageFetchTimeoutText; cancelled, it is empty.
std::string PageFetch(std::string& url, EventPump* pump = nullptr,
                      std::optional<int> timeoutSeconds = std::nullopt,
                      Cancellation* cancellation = nullptr);

// The page PageFetch returns on time-out (GBK).
extern const std::string& PageFetchTimeoutText();

// One synchronous GET with per-phase time-outs (15 seconds unless given); http:// or file://.
std::string XmlHttpFetch(const std::string& url, int timeoutSeconds = 0);

// A picture download's outcome: its bytes, empty on any failure, and what is known of why.
struct PictureAnswer {
    std::string bytes;
    FetchFailure failure = FetchFailure::None; // how the transfer ended
    long status = 0;                           // the HTTP status; 0 when none came
};

// Plain GET of a picture on the calling thread; empty bytes on any failure, and when
// `cancellation` is cancelled (the transfer is aborted at once). With `connections`, over a
// kept connection of that pool.
PictureAnswer DownloadPicture(const std::string& url, int timeoutSeconds = 60,
                              Cancellation* cancellation = nullptr,
                              const std::shared_ptr<ConnectionPool>& connections = nullptr);

// DownloadPicture's bytes alone.
std::string DownloadBytes(const std::string& url, int timeoutSeconds = 60,
                          Cancellation* cancellation = nullptr,
                          const std::shared_ptr<ConnectionPool>& connections = nullptr);

} // namespace net
