#pragma once
// The marketplace's pages in the simulator: product pages, shop and category listing pages in
// the four listing layouts, and the security-check (lock) page.
//
// One simulator address is one shop: the shop host the program reads from a typed address is
// "127.0.0.1:PORT", so "http://" + host + "/page/offerlist.htm" comes back to the same server
// with no help from name resolution. Categories are told apart by their key, which every
// address form carries:
//   kind 1  /search.htm?&scid=KEY&...            kind 2  /search.htm?&catId=KEY&...
//   kind 2  /page/category-KEY.htm               kind 3  /page/offerlist_KEY.htm,
//   /search.htm?keywords=KEY
// and every listing page answers "pageNum=N" (page 1 without it). Product pages are
// /offer/ID.html. A test that needs a second shop starts a second server.

#include "simulator/MarketListingPages.h"

#include <httplib.h>

#include <string>
#include <vector>

namespace simulator {

struct MarketCategory {
    std::string key;
    PageLayout layout = PageLayout::Ordinary;
    int products = 0;
    int pageSize = 20;
    std::string pageCountText; // empty: the real page count (no marker when there are no products)
    bool pageCountMarker = true;
    int noPriceEvery = 0;     // every n-th product shows no price
    int noAmpEvery = 0;       // 新天猫: every n-th item address ends with the id
    bool recommended = false; // products after the pager block
    std::size_t padTo = 0;    // page size in bytes
    bool locked = false;      // redirects to the security-check page
    Doctype doctype = Doctype::AsLayout;
};

// The categories every simulator has (keys 101 to 107 and "lock"):
//   101 普通, 25 products, 3 pages, recommended products after the pager
//   102 旺铺, 16 products, 2 pages
//   103 店铺街, 12 products, 2 pages, every 4th without price (more links than prices)
//   104 新天猫, 10 products, 1 page, every 5th item address without "&" after the id
//   105 店铺街, no products
//   106 普通, 60 products on one page of 5 MB
//   107 店铺街, no page count marker, 8 products
//   lock    the marketplace's lock: a redirect to the security-check page
std::vector<MarketCategory> DefaultMarketCategories();

struct MarketPagesOptions {
    // The shop at the simulator's address ("店铺" mode).
    PageLayout shopLayout = PageLayout::Wangpu;
    int shopProducts = 45;
    int shopPageSize = 20;
    std::string shopPageCountText; // empty: the real page count
    Doctype shopDoctype = Doctype::AsLayout;
    std::vector<MarketCategory> categories = DefaultMarketCategories();
    // Where a locked page redirects; empty: /sec/query.htm on the same server.
    std::string securityAddress;
};

void RegisterMarketPages(httplib::Server& server, MarketPagesOptions options = {});

// The products of page `pageNumber` (from 1) of a listing of `total` products.
std::vector<ListedProduct> ListingProducts(const std::string& idPrefix, int total, int pageSize,
                                           int pageNumber, int noPriceEvery = 0,
                                           int noAmpEvery = 0);

} // namespace simulator
