/*
 * These tests cover ListingExtractor, which finds a GBK listing page's layout and cuts one product
 * row out of each product link. Prices are attached to links by position alone. Pages come from
 * the ListingFixtures builders, and each result's rows are converted back to UTF-8 so expectations
 * can be written as plain source text. Matching is checked for letter case, line breaks and bytes
 * that are not GBK. It is also checked against a page built so that a backtracking matcher would
 * take too long. CutAtPager is tested separately on the marker it cuts at.
 */
#include "collect/ListingExtractor.h"

#include "ListingFixtures.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>

namespace collect {
namespace {

using fixtures::Product;
using namespace text::literals;

// Mirrors ProductListRow with the name in UTF-8; the defaulted equality compares every field.
struct Row {
    std::string name; // UTF-8
    std::string price;
    std::string address;
    std::string offerId;
    bool operator==(const Row&) const = default;
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << "{" << row.name << " | " << row.price << " | " << row.address << " | " << row.offerId
         << "}";
}

// Converts only the name from GBK; price, address and identifier are compared as raw bytes.
std::vector<Row> Rows(const ListingExtract& extract) {
    std::vector<Row> rows;
    for (const ProductListRow& r : extract.rows)
        rows.push_back({text::GbkToUtf8(r.name), r.price, r.address, r.offerId});
    return rows;
}

const std::vector<Product> kThree = {
    {"1001", "连衣裙 A款", "12.50"}, {"1002", "T恤", "8.00"}, {"1003", "衬衫", "30"}};

std::vector<Row> DetailRows(const std::vector<Product>& products) {
    std::vector<Row> rows;
    for (const Product& p : products)
        rows.push_back({p.name, p.price, "http://detail.1688.com/offer/" + p.id + ".html", p.id});
    return rows;
}

TEST(ListingExtractorTest, RecognisesEachLayoutAndCutsItsRows) {
    const ListingExtractor extractor("item.taobao.com");
    struct Case {
        const char* what;
        std::string page;
        ListingFormat format;
        std::vector<Row> rows;
    };
    std::vector<Row> tmallRows;
    for (const Product& p : kThree)
        tmallRows.push_back({p.name, p.price, "http://item.taobao.com/item.htm?id=" + p.id, p.id});
    const std::vector<Case> cases = {
        {"普通", fixtures::OrdinaryPage(kThree), ListingFormat::Ordinary, DetailRows(kThree)},
        // The 旺铺 link pattern finds a subset of what the 普通 one finds, so a 旺铺 page is read
        // by the 普通 pattern, with the same rows.
        {"旺铺", fixtures::WangpuPage(kThree), ListingFormat::Ordinary, DetailRows(kThree)},
        {"店铺街", fixtures::ShopStreetPage(kThree), ListingFormat::ShopStreet, DetailRows(kThree)},
        {"新天猫", fixtures::NewTmallPage(kThree), ListingFormat::NewTmall, tmallRows},
        {"no layout", "<html><body>nothing here</body></html>", ListingFormat::NewTmall, {}},
        {"empty page", "", ListingFormat::NewTmall, {}},
    };
    for (const Case& c : cases) {
        const ListingExtract extract = extractor.extract(c.page);
        EXPECT_EQ(extract.format, c.format) << c.what;
        EXPECT_EQ(Rows(extract), c.rows) << c.what;
    }
}

// The names are GBK bytes, the same encoding as the pages.
TEST(ListingExtractorTest, LayoutNames) {
    EXPECT_EQ(ListingFormatName(ListingFormat::Ordinary), "普通"_gbk);
    EXPECT_EQ(ListingFormatName(ListingFormat::Wangpu), "旺铺"_gbk);
    EXPECT_EQ(ListingFormatName(ListingFormat::ShopStreet), "店铺街"_gbk);
    EXPECT_EQ(ListingFormatName(ListingFormat::NewTmall), "新天猫"_gbk);
}

// The four links give linkMatches 4, but only products 1 and 3 show a price, so priceMatches is 2.
// Row i takes price i: rows 0 and 1 get 1.00 and 3.00, and rows 2 and 3 get nothing.
TEST(ListingExtractorTest, PairsLinksAndPricesByPositionOnly) {
    const ListingExtractor extractor("item.taobao.com");
    // The second product shows no price: every later product takes the price of the next one,
    // and the last rows have none.
    const std::vector<Product> products = {
        {"1", "a", "1.00"}, {"2", "b", ""}, {"3", "c", "3.00"}, {"4", "d", ""}};
    for (const std::string& page :
         {fixtures::OrdinaryPage(products), fixtures::ShopStreetPage(products)}) {
        const ListingExtract extract = extractor.extract(page);
        EXPECT_EQ(extract.linkMatches, 4u);
        EXPECT_EQ(extract.priceMatches, 2u);
        ASSERT_EQ(extract.rows.size(), 4u);
        EXPECT_EQ(extract.rows[0].price, "1.00");
        EXPECT_EQ(extract.rows[1].price, "3.00");
        EXPECT_EQ(extract.rows[2].price, "");
        EXPECT_EQ(extract.rows[3].price, "");
    }
}

TEST(ListingExtractorTest, SkipsRowsWithoutIdentifierButKeepsTheirPricePosition) {
    const ListingExtractor extractor("item.taobao.com");
    // A Tmall link whose "id=" value has no "&" after it gives no identifier and no row.
    std::string page = fixtures::NewTmallPage({{"71", "x", "1.00"}}, false) +
                       fixtures::NewTmallPage({{"72", "y", "2.00"}}, true);
    // Both links count toward linkMatches even though only the second becomes a row; the price
    // index follows the link index, not the row index.
    ListingExtract extract = extractor.extract(page);
    EXPECT_EQ(extract.linkMatches, 2u);
    ASSERT_EQ(extract.rows.size(), 1u);
    EXPECT_EQ(extract.rows[0].offerId, "72");
    EXPECT_EQ(extract.rows[0].price, "2.00") << "the price of link 2, not of row 1";
    EXPECT_EQ(extract.rows[0].address, "http://item.taobao.com/item.htm?id=72");

    // A listing link that is not an offer address has no identifier either.
    page = text::Utf8ToGbk("\n<div class=\"image\"><a href=\"http://shop.1688.com/about.htm\" "
                           "title=\"about\" target=\"_blank\">") +
           fixtures::ShopStreetPage({{"9", "z", "9.00"}});
    extract = extractor.extract(page);
    EXPECT_EQ(extract.format, ListingFormat::ShopStreet);
    ASSERT_EQ(extract.rows.size(), 1u);
    EXPECT_EQ(extract.rows[0].offerId, "9");
}

// A host with an IP address and a port is put into the address as given.
TEST(ListingExtractorTest, TmallItemAddressUsesTheConfiguredHost) {
    const ListingExtractor extractor("127.0.0.1:8080");
    const ListingExtract extract = extractor.extract(fixtures::NewTmallPage({{"5", "n", ""}}));
    ASSERT_EQ(extract.rows.size(), 1u);
    EXPECT_EQ(extract.rows[0].address, "http://127.0.0.1:8080/item.htm?id=5");
}

// Tag names, attribute names and even "OFFER/77.HTML" are in mixed case, and CR LF sits between
// the blocks; the row is still found and its id read as 77.
TEST(ListingExtractorTest, MatchesIgnoreLetterCaseAndSpanLineBreaks) {
    const ListingExtractor extractor("item.taobao.com");
    const std::string page =
        "<div CLASS=Title>\r\n<a HREF=\"http://d/OFFER/77.HTML\" TARGET=_BLANK>"
        "n</a>\r\n<div class=ATTRIBUTES>";
    const ListingExtract extract = extractor.extract(page);
    EXPECT_EQ(extract.format, ListingFormat::Ordinary);
    ASSERT_EQ(extract.rows.size(), 1u);
    EXPECT_EQ(extract.rows[0].offerId, "77");
}

// Bytes that are invalid as GBK surround both blocks, including a lone lead byte 0x81 just before
// other bytes. The second product must still come out whole, with its id and its price.
TEST(ListingExtractorTest, BytesThatAreNotGbkAreMatchedAsBytes) {
    const ListingExtractor extractor("item.taobao.com");
    const std::string bad = "\x80\xFF\xFE";
    const std::string page = bad + fixtures::ShopStreetPage({{"5", "n", "1"}}) + "\x81" + bad +
                             fixtures::ShopStreetPage({{"6", "m", "2"}}) + "\xA1";
    const ListingExtract extract = extractor.extract(page);
    ASSERT_EQ(extract.rows.size(), 2u);
    EXPECT_EQ(extract.rows[1].offerId, "6");
    EXPECT_EQ(extract.rows[1].price, "2");
}

// Everything from the first marker on is dropped, and the later marker goes with it. The marker
// must match in letter case, and a page without it comes back unchanged.
TEST(ListingExtractorTest, CutAtPagerDropsEverythingFromTheMarkerOn) {
    const std::string page = "before 分页器&quot; after 分页器&quot;"_gbk;
    EXPECT_EQ(CutAtPager(page), "before "_gbk);
    EXPECT_EQ(CutAtPager("分页器&QUOT;"_gbk), "分页器&QUOT;"_gbk) << "letter case significant";
    EXPECT_EQ(CutAtPager("no marker"), "no marker");
}

TEST(ListingExtractorTest, HostilePageCountsAsNoMatch) {
    const ListingExtractor extractor("item.taobao.com");
    // Titles and links but never the rest of a product block, and the final marker at the
    // end: a backtracking matcher would try every start's every link against the rest of the
    // page. The 普通 and 旺铺 layouts find nothing; the next layouts are tried.
    std::string page;
    // 2000 unfinished title links, with only the later ShopStreet block able to complete a match.
    for (int i = 0; i < 2000; ++i)
        page += "class=title href=\"";
    page += "\r\n<DIV class=attributes" + fixtures::ShopStreetPage({{"9", "z", "9.00"}});
    const ListingExtract extract = extractor.extract(page);
    EXPECT_EQ(extract.format, ListingFormat::ShopStreet);
    ASSERT_EQ(extract.rows.size(), 1u);
    EXPECT_EQ(extract.rows[0].offerId, "9");
}

} // namespace
} // namespace collect
