/*
 * Loads a listing page for the collector, from the hidden browser when there is one and otherwise
 * through the direct listing fetch. fetchPage navigates and then runs waiting cycles: it pauses,
 * then looks at the page once per cycle. It stops when the page is complete and idle past the
 * minimum cycle count, when the cycle limit is reached, or on cancellation. A page serialised by
 * the browser is marked as browser-held, so extractListing may also ask otherForm for its second
 * serialisation.
 */
#include "collect/Collector.h"

#include "collect/Pause.h"
#include "text/Gbk.h"
#include "text/TextOps.h"

namespace collect {

using namespace text::literals;

std::string Collector::browserPageFetch(const std::string& address) {
    return fetchPage(address).bytes;
}

std::string Collector::otherForm() {
    return host_.browser ? text::PageText(host_.browser->otherSerialisation()) : std::string();
}

std::string Collector::directPage(const std::string& address) {
    std::string url = address;
    return text::PageText(host_.pages.listingPage(url, host_.pump, cancellation_.get()));
}

Collector::FetchedPage Collector::fetchPage(const std::string& address) {
    HiddenBrowser* browser = host_.browser;
    std::string document;
    if (browser) {
        browser->navigate(address);
        const std::string lockPage = "http://" + server_.securityHost;
        // With the defaults a cycle is 5 pauses of 200 ms. A page that finishes at once is still
        // taken only at cycle 3, after about 3 s. The loop gives up after the pauses of cycle 16,
        // about 16 s.
        for (int cycles = 1;; ++cycles) {
            for (int i = 0; i < wait_.pausesPerCycle && !cancelled(); ++i)
                Pause(host_.pump, wait_.pauseMilliseconds);
            if (cycles >= wait_.maximumCycles || cancelled())
                break;
            pumpEvents();
            const PageState state = browser->pageState();
            // The continue skips the completion test, so a locked page is waited on until the
            // cycle limit or a cancellation.
            if (text::FindExact(state.location, lockPage) != std::string::npos) {
                // The marketplace locked the account or address: warn and keep waiting.
                log("  线程：1  淘宝锁定，请换账号登陆或换IP或稍后再试！\r\n"_gbk);
                continue;
            }
            if (state.complete && !state.busy && cycles >= wait_.minimumCycles)
                break;
        }
        document = browser->serializedDocument();
    }
    // An empty document, whether there is no browser or the browser serialised nothing, falls
    // through to the direct fetch unless the collection was cancelled meanwhile.
    if (!document.empty()) {
        FetchedPage page;
        page.bytes = std::move(document);
        page.inBrowser = true;
        return page;
    }
    if (cancelled())
        return {};
    // listingPage takes its address by non-const reference because it may put a scheme in front,
    // hence the copy.
    std::string url = address;
    return {host_.pages.listingPage(url, host_.pump, cancellation_.get()), false};
}

} // namespace collect
