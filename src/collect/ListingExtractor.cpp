#include "collect/ListingExtractor.h"

#include "text/Gbk.h"
#include "text/TextOps.h"

#include <array>
#include <boost/regex.hpp>
#include <locale>

namespace collect {
namespace {

using namespace text::literals;

struct Pattern {
    boost::regex regex;
    // The literal every match ends with (lower case). A match never reaches past the last
    // occurrence of it, so the search stops there instead of scanning the rest of the page.
    std::string tail;
};

struct Format {
    ListingFormat format;
    Pattern link;  // sub-match 1: address (identifier text for Tmall), sub-match 2: name
    Pattern price; // sub-match 1: price
};

std::string LowerAsciiBytes(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

Pattern Compile(const std::string& pattern, std::string_view tail) {
    Pattern compiled;
    // The classic locale keeps case folding to ASCII letters, byte by byte.
    compiled.regex.imbue(std::locale::classic());
    compiled.regex.assign(pattern, boost::regex::perl | boost::regex::icase | boost::regex::mod_s);
    compiled.tail = LowerAsciiBytes(tail);
    return compiled;
}

using SubMatches = std::array<std::string_view, 2>;

// Every match from left to right, each search continuing after the previous match. Nothing
// when the engine gives up (complexity limit, memory): a hostile page must never end the
// program.
std::vector<SubMatches> SearchAll(const Pattern& pattern, std::string_view page,
                                  std::string_view lowerPage) {
    const std::size_t tail = lowerPage.rfind(pattern.tail);
    if (tail == std::string_view::npos)
        return {};
    const char* begin = page.data();
    const char* end = page.data() + tail + pattern.tail.size();
    std::vector<SubMatches> matches;
    try {
        for (boost::cregex_iterator it(begin, end, pattern.regex), last; it != last; ++it) {
            const boost::cmatch& match = *it;
            SubMatches subs;
            for (std::size_t i = 0; i < subs.size() && i + 1 < match.size(); ++i) {
                if (match[i + 1].matched)
                    subs[i] = std::string_view(match[i + 1].first,
                                               static_cast<std::size_t>(match[i + 1].length()));
            }
            matches.push_back(subs);
        }
    } catch (const std::exception&) {
        return {};
    }
    return matches;
}

} // namespace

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
    auto patterns = std::make_unique<Patterns>(Patterns{{{
        {ListingFormat::Ordinary,
         Compile(
             "class=title.*? href=\"(.*?)\" target=_blank>(.*?)</A>.*?\r\n<DIV class=attributes",
             "\r\n<DIV class=attributes"),
         Compile(yuanPrice, "</em>")},
        {ListingFormat::Wangpu,
         Compile("class=title [\\s\\S]*? href=\"(.*?)\" target=_blank>(.*?)</A>.*?\r\n"
                 "<DIV class=attributes>",
                 "\r\n<DIV class=attributes>"),
         Compile(yuanPrice, "</em>")},
        {ListingFormat::ShopStreet,
         Compile("\n<div class=\"image\">\\s*?<a href=\"(.*?)\" title=\"(.*?)\" target=\"_blank\">",
                 "\" target=\"_blank\">"),
         Compile("\">&yen;</span>\n        \t<em>(.*?)</em>", "</em>")},
        {ListingFormat::NewTmall,
         Compile("<a class=\"item-name\" .*? href=\".*?id=(.*?)\" target=\"_blank\">(.*?)</a>",
                 "</a>"),
         Compile(yuanPrice, "</em>")},
    }}});
    patterns_ = std::move(patterns);
}

ListingExtractor::~ListingExtractor() = default;

ListingExtract ListingExtractor::extract(std::string_view page,
                                         std::optional<ListingFormat> before) const {
    const std::string lowerPage = LowerAsciiBytes(page);
    ListingExtract result;
    std::vector<SubMatches> links;
    for (const Format& format : patterns_->formats) {
        if (before && format.format == *before)
            break;
        // The last layout is taken whether or not its links were found.
        result.format = format.format;
        links = SearchAll(format.link, page, lowerPage);
        if (!links.empty())
            break;
    }
    if (links.empty())
        return result;
    const Format& format = patterns_->formats[static_cast<std::size_t>(result.format)];
    const std::vector<SubMatches> prices = SearchAll(format.price, page, lowerPage);
    result.linkMatches = links.size();
    result.priceMatches = prices.size();

    for (std::size_t i = 0; i < links.size(); ++i) {
        ProductListRow row;
        row.name = std::string(links[i][1]);
        if (result.format == ListingFormat::NewTmall) {
            // The identifier ends at the first "&"; without one there is none.
            const std::string_view idText = links[i][0];
            const std::size_t amp = idText.find('&');
            if (amp != std::string_view::npos)
                row.offerId = std::string(idText.substr(0, amp));
            row.address = "http://" + taobaoItemHost_ + "/item.htm?id=" + row.offerId;
        } else {
            row.address = std::string(links[i][0]);
            row.offerId = text::TextBetween(row.address, "offer/", ".html");
        }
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
    const std::size_t pager = text::FindExact(page, kPager);
    return pager == std::string_view::npos ? page : page.substr(0, pager);
}

} // namespace collect
