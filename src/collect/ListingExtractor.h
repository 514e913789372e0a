#pragma once
// Cuts the products out of one listing page. Four layouts are known, each with a link pattern
// (address or identifier, and name) and a price pattern; the first layout whose link pattern
// finds anything decides the page. Links and prices are paired by position.
//
// The patterns are Perl-style, case-insensitive, with "." matching line breaks, and run
// byte-wise over the GBK page. They are matched in time linear in the page (text::LazyPattern),
// so a page built to make a backtracking matcher try every link against the rest of the page
// costs no more than an ordinary page of its size.

#include "collect/ProductList.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace collect {

enum class ListingFormat {
    Ordinary,   // "普通"
    Wangpu,     // "旺铺"
    ShopStreet, // "店铺街"
    NewTmall,   // "新天猫"
};

// The layout's name as the program shows it (GBK).
std::string ListingFormatName(ListingFormat format);

struct ListingExtract {
    ListingFormat format = ListingFormat::NewTmall;
    std::size_t linkMatches = 0; // every link match, with or without an identifier
    std::size_t priceMatches = 0;
    std::vector<ProductListRow> rows; // the links that gave an identifier, in page order
};

class ListingExtractor {
public:
    // `taobaoItemHost` builds the item addresses of Tmall rows.
    explicit ListingExtractor(std::string taobaoItemHost);
    ~ListingExtractor();
    ListingExtractor(const ListingExtractor&) = delete;
    ListingExtractor& operator=(const ListingExtractor&) = delete;

    // `page` is page text already cut at the pager marker. With `before`, only the layouts
    // that come before it are tried.
    ListingExtract extract(std::string_view page,
                           std::optional<ListingFormat> before = std::nullopt) const;

private:
    struct Patterns;
    std::unique_ptr<const Patterns> patterns_;
    std::string taobaoItemHost_;
};

// Page text cut before the pager block ("分页器&quot", letter case significant).
std::string_view CutAtPager(std::string_view page);

} // namespace collect
