/*
 * Builds the address of one listing page from the crawl record. Shop mode always uses the shop's
 * offer list; list mode picks the form by crawl.kind.
 */
#include "collect/ListingCrawl.h"

namespace collect {

std::string ListingPageAddress(CollectionMode mode, const ListingCrawl& crawl, long long number) {
    const std::string page = std::to_string(number);
    // Shop mode ignores kind and key.
    if (mode == CollectionMode::Shop)
        return "http://" + crawl.shopHost + "/page/offerlist.htm?&pageNum=" + page;
    if (mode != CollectionMode::List)
        return {};
    switch (crawl.kind) {
    case 1:
        return "http://" + crawl.shopHost + "/search.htm?&search=y&scid=" + crawl.key +
               "&viewType=grid&orderType=_hotsell&pageNum=" + page;
    case 2:
        return "http://" + crawl.shopHost + "/search.htm?&search=y&catId=" + crawl.key +
               "&viewType=grid&orderType=_hotsell&pageNum=" + page;
    case 3:
        // The whole typed address, even when it already holds a query.
        return crawl.key + "?&pageNum=" + page;
    // Kind 0, or any other value, has no address.
    default:
        return {};
    }
}

} // namespace collect
