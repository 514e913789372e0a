#pragma once
// The simulator's listing and product pages as the marketplace's pages look after the hidden
// browser has serialised them. Four layouts: "普通" and "旺铺" with upper-case tag names,
// unquoted simple attribute values and CR LF before block elements (old pages without a
// doctype); "店铺街" and "新天猫" with lower-case tags, quoted attributes and LF line ends (pages
// with an HTML5 doctype, which browsers read in standards mode). Every text is GBK.

#include <cstddef>
#include <string>
#include <vector>

namespace simulator {

enum class PageLayout { Ordinary, Wangpu, ShopStreet, NewTmall };

struct ListedProduct {
    std::string id;
    std::string name;       // GBK
    std::string price;      // empty: the product shows no price
    bool ampAfterId = true; // 新天猫: "&" follows the id in the item address
};

// Whether a page starts with a doctype: as its layout's pages do ("普通" and "旺铺" without,
// "店铺街" and "新天猫" with), or against that, as some shops' pages do.
enum class Doctype { AsLayout, With, Without };

// Which count markers a page shows: a shop page ("offer-count" or the 旺铺 shop's own), or a
// category search page ("offer-count" or "共搜索到").
enum class CountMarkers { OfferCount, WangpuShop, SearchResult };

struct ListingPageSpec {
    PageLayout layout = PageLayout::Ordinary;
    CountMarkers markers = CountMarkers::OfferCount;
    std::string host; // products link to http://HOST/offer/ID.html
    std::vector<ListedProduct> products;
    std::string productCount; // the product count marker's text; empty: no marker
    std::string pageCount;    // the page count marker's text; empty: no marker
    // Recommended products shown after the pager block; the program does not list them.
    std::vector<ListedProduct> afterPager;
    std::size_t padTo = 0; // page furniture is added until the page is about this long
    Doctype doctype = Doctype::AsLayout;
};

std::string ListingPageHtml(const ListingPageSpec& spec);

// The name and price every listing shows for a product id (GBK).
std::string ProductName(const std::string& id);
std::string ProductPrice(const std::string& id);

// The product page of `id`: its title and the offer_id marker, both written in one of three
// letter-case forms chosen by the id.
std::string ProductPageHtml(const std::string& id);

// The security-check page the marketplace redirects to when it locks an account or address.
std::string LockPageHtml();

} // namespace simulator
