/*
 * Maps a libcurl result code to the coarse failure reported to the user. Both resolve errors
 * become HostNotFound, and every unlisted code becomes BrokenOff.
 */
#include "net/FetchFailure.h"

namespace net {

FetchFailure FetchFailureOf(CURLcode code) {
    switch (code) {
    case CURLE_OK:
        return FetchFailure::None;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return FetchFailure::HostNotFound;
    case CURLE_COULDNT_CONNECT:
        return FetchFailure::Refused;
    case CURLE_OPERATION_TIMEDOUT:
        return FetchFailure::TimedOut;
    case CURLE_ABORTED_BY_CALLBACK:
        return FetchFailure::Cancelled;
    default:
        return FetchFailure::BrokenOff;
    }
}

} // namespace net
