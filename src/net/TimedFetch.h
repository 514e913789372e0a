#pragma once
// TimedFetch with every field: the exchange runs RequestWorker on a thread of its own, which
// the calling thread waits for without processing any events. At the time-out (timeoutSeconds,
// 90 when 0 or less) the exchange is abandoned and its transfer aborted; the caller gets no
// result at once and the worker ends on its own.

#include "net/Fetch.h"
#include "net/FetchRequest.h"

#include <chrono>
#include <string>

namespace net {

// `completed` is false, and everything empty, after a time-out or a cancellation, when the
// worker could not be started, or when it delivered no result (no server reached, a method
// other than GET and POST, a transfer that broke off). headers and cookies are filled only when
// the request wants them.
// With a pump, the calling thread keeps its window alive while it waits.
FetchResult TimedFetch(const FetchRequest& request, std::chrono::milliseconds timeout,
                       Cancellation* cancellation = nullptr, EventPump* pump = nullptr);
FetchResult TimedFetch(const FetchRequest& request, int timeoutSeconds,
                       Cancellation* cancellation = nullptr);

// How long TimedFetch waits: timeoutSeconds, or 90 seconds when it is 0 or less.
std::chrono::seconds TimedFetchTimeout(int timeoutSeconds);

// The same with optional outputs: wantHeaders and wantCookies are set exactly when the
// matching output is given, and the outputs are written only when the exchange completed.
std::string TimedFetch(FetchRequest request, int timeoutSeconds, std::string* headersOut,
                       std::string* cookiesOut, Cancellation* cancellation = nullptr);

} // namespace net
