#include "collect/NetPageSource.h"

namespace collect {

std::string NetPageSource::productPage(const std::string& address) {
    return net::TimedFetch(address, productSeconds_);
}

std::string NetPageSource::listingPage(std::string& address, net::EventPump* pump) {
    return net::PageFetch(address, pump, listingSeconds_);
}

} // namespace collect
