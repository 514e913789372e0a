#pragma once
// PageFetch with every field: the exchange runs PageRequestWorker on a thread of its own while
// the calling thread keeps its window alive through the event pump. At the time-out the
// exchange is abandoned and its transfer aborted, and the page is the time-out text.

#include "net/Fetch.h"
#include "net/FetchRequest.h"

#include <chrono>
#include <optional>

namespace net {

// A blank url gives an empty result at once. An address that starts with neither "http://"
// nor "https://" gets "http://" in front, in request.url too. The time-out is timeoutSeconds
// when given (0 or less: at once), else 60 seconds. A page that has arrived when the wait looks
// again is taken, however late that is (the pump may have run a modal dialog meanwhile). On
// time-out, `timedOut` is set, `completed` is not, and the body is
// PageFetchTimeoutText(). Otherwise body, headers and cookies come from the worker (all empty
// when its transfer failed). A cancellation abandons the exchange and gives an empty result at
// once.
FetchResult PageFetch(FetchRequest& request, EventPump* pump,
                      std::optional<int> timeoutSeconds = std::nullopt,
                      Cancellation* cancellation = nullptr);

// How long PageFetch waits: the given seconds (none when 0 or less), else 60 seconds.
std::chrono::seconds PageFetchTimeout(std::optional<int> timeoutSeconds);

} // namespace net
