#pragma once
// The page source of the running program: TimedFetch for product pages, PageFetch for listing
// pages, with the given time-outs.

#include "collect/CollectHost.h"

#include <optional>

namespace collect {

class NetPageSource : public PageSource {
public:
    // productSeconds: 0 means 90 seconds; listingSeconds: none means 60 seconds.
    explicit NetPageSource(int productSeconds = 0, std::optional<int> listingSeconds = {})
        : productSeconds_(productSeconds), listingSeconds_(listingSeconds) {}

    std::optional<std::string> productPage(const std::string& address, net::EventPump* pump,
                                           net::Cancellation* cancellation) override;
    std::string listingPage(std::string& address, net::EventPump* pump,
                            net::Cancellation* cancellation) override;

private:
    int productSeconds_;
    std::optional<int> listingSeconds_;
};

} // namespace collect
