#pragma once
// Why an exchange brought no answer, as far as the caller needs to tell the user: the server
// could not be reached, its name was not found, the answer did not come in time, or the
// transfer broke off on the way.

#include <curl/curl.h>

namespace net {

enum class FetchFailure {
    None,         // an answer came (its status may still be an error)
    Refused,      // no connection: refused, unreachable network
    HostNotFound, // the host name could not be resolved
    TimedOut,     // no (complete) answer within the time-out
    BrokenOff,    // the transfer started and broke off, or could not be set up
    Cancelled,    // the caller gave the exchange up
};

// The failure a finished transfer's code stands for (None for CURLE_OK).
FetchFailure FetchFailureOf(CURLcode code);

} // namespace net
