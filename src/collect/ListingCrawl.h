#pragma once
// The collection mode chosen on the navigation bar, and the record of the current listing
// crawl that add-to-list fills and the listing crawler advances.

#include <string>

namespace collect {

enum class CollectionMode {
    None,   // no mode chosen yet
    Single, // "单品": one product by its address
    List,   // "列表": one category listing of a shop
    Shop,   // "店铺": a whole shop
};

struct ListingCrawl {
    CollectionMode mode = CollectionMode::None; // the mode the crawl started in; its pages' form
    int kind = 0;         // 0 not recognised; 1 "scid" key; 2 "catId" key; 3 address used whole
    std::string key;      // category key (kinds 1, 2) or the whole trimmed address (kind 3)
    std::string shopHost; // host part of the typed address, between "http://" and the next "/"
    long long pageTotal = 0;
    long long pagesRead = 0; // the crawler reads pages pagesRead+1 to pageTotal
};

// The address of listing page `number` in the given mode; empty when the mode has none.
std::string ListingPageAddress(CollectionMode mode, const ListingCrawl& crawl, long long number);

} // namespace collect
