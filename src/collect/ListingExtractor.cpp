/*
 * Builds the link and price patterns of the four layouts once, in the constructor, and tries them
 * in enum order on each page. extract lowers a copy of the page once and passes both texts to
 * every LazyPattern search. It takes the first layout whose link pattern matches, runs that
 * layout's price pattern, and pairs the i-th link with the i-th price. Tmall rows get an address
 * built from the identifier and the item host; the other layouts take the link as the address and
 * cut the identifier out of it.
 */
#include "collect/ListingExtractor.h"

#include "text/Gbk.h"
#include "text/LazyPattern.h"
#include "text/TextOps.h"

#include <array>

namespace collect {
namespace {

using namespace text::literals;

struct Format {
    ListingFormat format;
    text::LazyPattern link;  // sub-match 1: address (identifier text for Tmall), sub-match 2: name
    text::LazyPattern price; // sub-match 1: price
};

using SubMatches = std::array<std::string_view, 2>;

// Every match from left to right, each search continuing after the previous match.
std::vector<SubMatches> SearchAll(const text::LazyPattern& pattern, std::string_view page,
                                  std::string_view lowerPage) {
    std::vector<SubMatches> matches;
    for (const text::LazyPattern::SubMatches& found : pattern.searchAll(page, lowerPage)) {
        SubMatches subs;
        for (std::size_t i = 0; i < subs.size() && i < found.size(); ++i)
            subs[i] = found[i];
        matches.push_back(subs);
    }
    return matches;
}

} // namespace

// The array's order must follow the enum's values, because extract looks up the chosen layout by
// casting result.format to an index.
struct ListingExtractor::Patterns {
    std::array<Format, 4> formats;
};

std::string ListingFormatName(ListingFormat format) {
    switch (format) {
    case ListingFormat::Ordinary:
        return "普通"_gbk;
    case ListingFormat::Wangpu:
        return "旺铺"_gbk;
    case ListingFormat::ShopStreet:
        return "店铺街"_gbk;
    case ListingFormat::NewTmall:
        return "新天猫"_gbk;
    }
    return {};
}

ListingExtractor::ListingExtractor(std::string taobaoItemHost)
    : taobaoItemHost_(std::move(taobaoItemHost)) {
    const std::string yuanPrice = ">￥</span> <em>(.*?)</em>"_gbk;
    // The entries are listed as Ordinary, Wangpu, ShopStreet, NewTmall, the enum's order.
    auto patterns = std::make_unique<Patterns>(Patterns{{{
        {ListingFormat::Ordinary,
         text::LazyPattern(
             "class=title.*? href=\"(.*?)\" target=_blank>(.*?)</A>.*?\r\n<DIV class=attributes"),
         text::LazyPattern(yuanPrice)},
        {ListingFormat::Wangpu,
         text::LazyPattern("class=title [\\s\\S]*? href=\"(.*?)\" target=_blank>(.*?)</A>.*?\r\n"
                           "<DIV class=attributes>"),
         text::LazyPattern(yuanPrice)},
        {ListingFormat::ShopStreet,
         text::LazyPattern(
             "\n<div class=\"image\">\\s*?<a href=\"(.*?)\" title=\"(.*?)\" target=\"_blank\">"),
         text::LazyPattern("\">&yen;</span>\n        \t<em>(.*?)</em>")},
        {ListingFormat::NewTmall,
         text::LazyPattern(
             "<a class=\"item-name\" .*? href=\".*?id=(.*?)\" target=\"_blank\">(.*?)</a>"),
         text::LazyPattern(yuanPrice)},
    }}});
    patterns_ = std::move(patterns);
}

ListingExtractor::~ListingExtractor() = default;

ListingExtract ListingExtractor::extract(std::string_view page,
                                         std::optional<ListingFormat> before) const {
    const std::string lowerPage = text::LowerAsciiBytes(page);
    ListingExtract result;
    std::vector<SubMatches> links;
    for (const Format& format : patterns_->formats) {
        // before = ShopStreet tries only Ordinary and Wangpu. before = Ordinary tries nothing, so
        // the result keeps the default NewTmall with no rows.
        if (before && format.format == *before)
            break;
        // The last layout is taken whether or not its links were found.
        result.format = format.format;
        links = SearchAll(format.link, page, lowerPage);
        if (!links.empty())
            break;
    }
    // With no link match, the counts stay 0 and rows stays empty.
    if (links.empty())
        return result;
    const Format& format = patterns_->formats[static_cast<std::size_t>(result.format)];
    const std::vector<SubMatches> prices = SearchAll(format.price, page, lowerPage);
    result.linkMatches = links.size();
    result.priceMatches = prices.size();

    // Rows are paired with prices by link index, so a dropped link still uses up its price. With 5
    // links and 3 prices, links 4 and 5 get no price.
    for (std::size_t i = 0; i < links.size(); ++i) {
        ProductListRow row;
        row.name = std::string(links[i][1]);
        if (result.format == ListingFormat::NewTmall) {
            // The identifier ends at the first "&"; without one there is none.
            const std::string_view idText = links[i][0];
            const std::size_t amp = idText.find('&');
            if (amp != std::string_view::npos)
                row.offerId = std::string(idText.substr(0, amp));
            // The address is built even when the identifier is empty; such a row is dropped below.
            // "123&x=1" gives "123" and ".../item.htm?id=123".
            row.address = "http://" + taobaoItemHost_ + "/item.htm?id=" + row.offerId;
        } else {
            row.address = std::string(links[i][0]);
            // An address ".../offer/456.html" gives "456"; an empty result drops the row below.
            row.offerId = text::TextBetween(row.address, "offer/", ".html");
        }
        // A dropped row still counts in linkMatches.
        if (row.offerId.empty())
            continue;
        if (i < prices.size())
            row.price = std::string(prices[i][0]);
        result.rows.push_back(std::move(row));
    }
    return result;
}

std::string_view CutAtPager(std::string_view page) {
    static const std::string kPager = "分页器&quot"_gbk;
    // The search is exact, on the original page. Without the marker the whole page is returned.
    // The result views the caller's text.
    const std::size_t pager = text::FindExact(page, kPager);
    return pager == std::string_view::npos ? page : page.substr(0, pager);
}

} // namespace collect
