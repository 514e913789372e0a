#pragma once
// Collection of products into the list: add-to-list in the current collection mode, the
// listing crawl that follows it, and the page loads both use.
//
// Everything runs on the calling (user-interface) thread. While pages load and listing pages
// are searched, the host's event pump keeps the window alive, so other commands may change the
// list meanwhile; the collector only appends rows and reads the row count. An add-to-list
// that arrives through the pump while one is running is refused with one log line and changes
// nothing: the running one keeps its mode and its record to the end. cancel() ends the running
// one at its next wait (the host calls it when it ends).

#include "collect/CollectHost.h"
#include "collect/DuplicateCheck.h"
#include "collect/ListingCrawl.h"
#include "collect/ListingExtractor.h"
#include "collect/ProductList.h"
#include "net/Cancellation.h"
#include "settings/ServerSettings.h"

#include <memory>
#include <string>

namespace collect {

// The hidden browser's waiting cycles.
struct BrowserWait {
    int pauseMilliseconds = 200;
    int pausesPerCycle = 5; // one cycle: about one second
    int minimumCycles = 3;
    int maximumCycles = 16;
};

class Collector {
public:
    Collector(ProductList& list, CollectHost host, settings::ServerSettings server,
              BrowserWait wait = {});

    // 不重复添加: a product already in the list is left out instead of added again (either way
    // one log line tells of it). Not to be changed while a collection runs.
    void setSkipDuplicates(bool skip) { skipDuplicates_ = skip; }
    const ListingCrawl& crawl() const { return crawl_; }

    // Reads `typedAddress` in the light of `mode` (the mode chosen when the user clicked): adds
    // one product, or recognises a shop or category listing, reports its product and page
    // counts and crawls its pages in that mode. Every failure is one log line and leaves the
    // list as it was. False when a collection is running already: the click is refused with
    // one log line, and nothing else changes.
    bool addToList(CollectionMode mode, const std::string& typedAddress);
    bool busy() const { return busy_; }
    // Ends the running collection at its next wait: a fetch in flight is abandoned, no page is
    // read any more and no row is added.
    void cancel();
    // 停止: the running collection ends after the page in flight, whose products are still
    // added, with one log line. Nothing when no collection runs.
    void stop();
    bool stopping() const { return busy_ && stopRequested_; }

    // Reads listing pages crawl().pagesRead + 1 to crawl().pageTotal in crawl().mode and
    // appends their products. `threadNumber` appears in the log lines only.
    void crawlListing(int threadNumber);

    // The page as the hidden browser serialises it after its waiting cycles, or the direct
    // fetch when the browser yields nothing (or there is no browser: then without waiting).
    std::string browserPageFetch(const std::string& address);

private:
    // A page as browserPageFetch read it, and whether it is the document the hidden browser
    // holds, which the browser can write in its other form too.
    struct FetchedPage {
        std::string bytes;
        bool inBrowser = false;
    };
    FetchedPage fetchPage(const std::string& address);
    // The page text of the document the browser holds, in its other form; empty when none.
    std::string otherForm();
    // The page text of `address` as the direct fetch gets it.
    std::string directPage(const std::string& address);
    // The products of a listing page. Of a page the browser holds, in the first layout whose
    // links are found in either of its serialised forms, the browser's own form first: a
    // layout's patterns are written against one form, and a later layout's may find something
    // meaningless in the other.
    ListingExtract extractListing(const FetchedPage& page);

    void addSingleProduct(const std::string& address);
    void addShop(const std::string& address);
    void addCategory(const std::string& address);
    void startCrawl(CollectionMode mode, std::string pages);
    void log(const std::string& message);
    void pumpEvents();
    void showRowCount();
    // The rows to append: those already in the list told of, or left out.
    std::vector<ProductListRow> withoutRepeats(std::vector<ProductListRow> rows);
    bool cancelled() const;
    // A stop was asked for: logs the line that tells of it. True when the collection ends here.
    bool endOnStop();
    ListingExtract extractOffWindow(const std::string& page,
                                    std::optional<ListingFormat> before = std::nullopt);

    ProductList& list_;
    CollectHost host_;
    const settings::ServerSettings server_;
    const BrowserWait wait_;
    // Shared with a search still running on its own thread after a cancel.
    const std::shared_ptr<const ListingExtractor> extractor_;
    ListingCrawl crawl_;
    bool busy_ = false;
    bool skipDuplicates_ = false;
    bool stopRequested_ = false;                      // for the running collection
    std::unique_ptr<net::Cancellation> cancellation_; // the running collection's
};

} // namespace collect
