/*
 * Fetches product and listing pages over the network, passing this object's time-outs, the
 * caller's event pump and the cancellation through to net::TimedFetch and net::PageFetch.
 */
#include "collect/NetPageSource.h"

#include "net/TimedFetch.h"

namespace collect {

std::optional<std::string> NetPageSource::productPage(const std::string& address,
                                                      net::EventPump* pump,
                                                      net::Cancellation* cancellation) {
    net::FetchRequest request;
    request.url = address;
    net::FetchResult result =
        net::TimedFetch(request, net::TimedFetchTimeout(productSeconds_), cancellation, pump);
    // Any fetch that did not complete gives nullopt, and its body is dropped.
    if (!result.completed)
        return std::nullopt;
    return std::move(result.body);
}

std::string NetPageSource::listingPage(std::string& address, net::EventPump* pump,
                                       net::Cancellation* cancellation) {
    // The listing time-out is forwarded as an optional, unresolved here.
    return net::PageFetch(address, pump, listingSeconds_, cancellation);
}

} // namespace collect
