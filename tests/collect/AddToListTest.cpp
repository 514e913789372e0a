/*
 * Tests how Collector::addToList turns a typed address into list rows or log messages, for single
 * products, shops and category listings. Each test serves GBK pages through PageMap, keyed by the
 * exact address that will be requested, and calls add. It then checks the rows in ProductList, the
 * lines in RecordingLog, the requests PageMap recorded, the row counts in RecordingCount and the
 * state that collector.crawl() reports. Pages that are not in the map count as never answered, so
 * a test can tell a refused address apart from a silent network.
 */
#include "collect/Collector.h"

#include "CollectTestHost.h"
#include "ListingFixtures.h"
#include "text/Gbk.h"
#include "text/TextOps.h"

#include <gtest/gtest.h>

namespace collect {
namespace {

using namespace text::literals;
using testing::PageMap;
using testing::RecordingCount;
using testing::RecordingLog;

// The expected log lines are compared byte for byte, including the two leading spaces and the
// closing CRLF, so any change to a message must be made here as well.
const char* const kWrongAddress = "  地址输入不正确，未识别到宝贝！\r\n";
// No page came: the network is named, not the address.
const char* const kUnreachable =
    "  无法打开该地址：网络不通、超时或服务器没有答复，请检查网络后再试！\r\n";
// Logged for a shop address that is refused and also for one that is fetched but comes back empty;
// only the refused case adds kShopForms after it.
const char* const kWrongShop = "  店铺地址输入不正确，未识别到宝贝！\r\n";
const char* const kShopForms = "  可识别的店铺地址：http://店铺名.1688.com/ 或 "
                               "https://店铺名.1688.com（末尾的“/”可有可无）\r\n";
const char* const kCategoryForms =
    "  可识别的分类地址：店铺中含 scid=、catId=、category-、offerlist_ 或 keywords= 的列表页地址"
    "（http:// 或 https://）\r\n";
const char* const kProductForms =
    "  可识别的宝贝地址：http://detail.1688.com/offer/数字.html（https:// 也可以）\r\n";
const char* const kWrongCategory = "  分类地址输入不正确，未识别到宝贝！\r\n";
// The trailing "1" is the only difference from kWrongShop; it is the line logged when a category's
// first page is requested but no page is served.
const char* const kEmptyFirstPage = "  店铺地址输入不正确，未识别到宝贝！1\r\n";
// Logged after the count line when a listing reports zero products and gives no page count.
const char* const kNoProducts = "  该分类未识别到宝贝！\r\n";

// The members are declared in this order so that list, log, count and pages are all built before
// collector, whose constructor takes them by reference or pointer; declaring collector earlier
// would hand it unbuilt objects.
struct AddToListTest : ::testing::Test {
    // The host bundle passes log, pages, two null members and the count recorder; the final {}
    // leaves the collector's remaining settings at their defaults.
    AddToListTest() : collector(list, {log, pages, nullptr, nullptr, &count}, {}) {}

    void add(CollectionMode mode, const std::string& address) {
        collector.addToList(mode, address);
    }

    ProductList list;
    RecordingLog log;
    RecordingCount count;
    PageMap pages;
    Collector collector;
};

// Pages are served as GBK bytes, as the collector reads them, so the UTF-8 test texts are
// converted before they go into the map.
std::string ProductPage(const std::string& utf8) {
    return text::Utf8ToGbk(utf8);
}

TEST_F(AddToListTest, SingleProductAddsTitleAddressAndIdentifier) {
    struct Case {
        const char* what;
        std::string page; // UTF-8
        std::string name; // UTF-8; empty: rejected
        std::string offerId;
    };
    // An empty name marks a page that must be rejected. The cases show that the title and the
    // offer_id marker are found regardless of letter case, that texts made only of spaces (the
    // full-width space included) count as missing, and that accepted texts are stored untrimmed.
    const std::vector<Case> cases = {
        {"plain", "<title>连衣裙 新款</title><script>var c={offer_id:\"5501\",x:1}</script>",
         "连衣裙 新款", "5501"},
        {"marker in another letter case", "<TITLE>T恤</TITLE>OFFER_ID:\"5502\",", "T恤", "5502"},
        {"title with a space in the tag", "<title >衬衫</title>offer_id:\"5503\",", "衬衫", "5503"},
        {"texts kept as cut", "<title> a </title>offer_id:\" 7 \",", " a ", " 7 "},
        {"no identifier", "<title>x</title>", "", ""},
        {"identifier of spaces", "<title>x</title>offer_id:\"　 \",", "", ""},
        {"no title", "offer_id:\"5504\",", "", ""},
        {"title of spaces", "<title>  </title>offer_id:\"5504\",", "", ""},
        {"an empty page", "<html></html>", "", ""},
        {"no answer (nothing came)", "", "", ""},
    };
    // Only the list and the log are reset for each case; every case reuses the same address, so
    // its page entry is overwritten.
    for (const Case& c : cases) {
        list.clear();
        log.lines.clear();
        // The leading space is deliberate: the row keeps the address exactly as typed (checked
        // below), and the request is made with it too.
        const std::string address = " http://detail.1688.com/offer/1.html";
        pages.pages[address] = ProductPage(c.page);
        // Removing the entry means no answer at all, which must give kUnreachable rather than the
        // wrong-address pair an empty page gives.
        if (c.page.empty())
            pages.pages.erase(address);
        add(CollectionMode::Single, address);
        if (c.name.empty()) {
            EXPECT_EQ(list.count(), 0u) << c.what;
            const std::vector<std::string> expected =
                c.page.empty() ? std::vector<std::string>{kUnreachable}
                               : std::vector<std::string>{kWrongAddress, kProductForms};
            EXPECT_EQ(log.lines, expected) << c.what;
            continue;
        }
        ASSERT_EQ(list.count(), 1u) << c.what;
        EXPECT_EQ(text::GbkToUtf8(list.cell(0, 0)), c.name) << c.what;
        // A single product has no price column value; only the title, the address and the offer id
        // are filled.
        EXPECT_EQ(list.cell(0, 1), "") << c.what;
        EXPECT_EQ(list.cell(0, 2), address) << "the address as typed: " << c.what;
        EXPECT_EQ(list.cell(0, 3), c.offerId) << c.what;
        EXPECT_TRUE(log.lines.empty()) << c.what;
        // The count shown after one accepted page is 1, because the list was cleared at the start
        // of the case.
        EXPECT_EQ(count.shown.back(), 1u) << c.what;
    }
    // The address is requested untrimmed, leading space included.
    EXPECT_EQ(pages.productRequests.front(), " http://detail.1688.com/offer/1.html");
}

// Nothing is deduplicated: the same product added twice gives two rows.
TEST_F(AddToListTest, SameProductTwiceGivesTwoRows) {
    pages.pages["http://d/offer/9.html"] = "<title>n</title>offer_id:\"9\",";
    add(CollectionMode::Single, "http://d/offer/9.html");
    add(CollectionMode::Single, "http://d/offer/9.html");
    EXPECT_EQ(list.count(), 2u);
}

TEST_F(AddToListTest, AddressOfSpacesOnlyDoesNothing) {
    for (CollectionMode mode : {CollectionMode::Single, CollectionMode::List, CollectionMode::Shop,
                                CollectionMode::None}) {
        // The third address is a full-width space between ASCII spaces, in GBK. In every mode,
        // None included, such input must cause no request, no log line and no row.
        for (const std::string& address : {std::string(), std::string("   "), "  　 "_gbk})
            add(mode, address);
    }
    EXPECT_TRUE(pages.productRequests.empty());
    EXPECT_TRUE(pages.listingRequests.empty());
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(list.count(), 0u);
}

// With no mode nothing is read, and the crawl ends with pagesRead equal to pageTotal, so no pages
// are left waiting.
TEST_F(AddToListTest, NoModeReadsNothing) {
    add(CollectionMode::None, "http://shop.1688.com/");
    EXPECT_TRUE(pages.listingRequests.empty());
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(collector.crawl().pagesRead, collector.crawl().pageTotal);
}

TEST_F(AddToListTest, ShopHostIsRecognisedOrRejected) {
    struct Case {
        std::string address;
        std::string fetched; // empty: rejected before any fetch
    };
    const std::vector<Case> cases = {
        {"http://shop1.1688.com/", "http://shop1.1688.com/page/offerlist.htm"},
        {"  http://shop1.1688.com/page/x.htm  ", "http://shop1.1688.com/page/offerlist.htm"},
        {"HTTP://shop1.1688.com/", "http://shop1.1688.com/page/offerlist.htm"},
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/page/offerlist.htm"},
        // Addresses as browsers show them today name the same shop.
        {"http://shop1.1688.com", "http://shop1.1688.com/page/offerlist.htm"},
        {"https://shop1.1688.com/", "http://shop1.1688.com/page/offerlist.htm"},
        {"https://shop1.1688.com", "http://shop1.1688.com/page/offerlist.htm"},
        {"HTTPS://shop1.1688.com?spm=1", "http://shop1.1688.com/page/offerlist.htm"},
        {"shop1.1688.com/", ""},
        {"http:///", ""},
        {"http://detail.1688.com/offer/1.html", ""},
        {"http://detail.tmall.com/item.htm?id=1", ""},
        // The host comparison is exact, letter case included.
        {"http://DETAIL.1688.com/offer/1.html", "http://DETAIL.1688.com/page/offerlist.htm"},
    };
    for (const Case& c : cases) {
        pages.listingRequests.clear();
        log.lines.clear();
        add(CollectionMode::Shop, c.address);
        // No page is served: a fetched shop comes back empty, with the same message; a refused
        // address also learns which forms are understood.
        const std::vector<std::string> expected =
            c.fetched.empty() ? std::vector<std::string>{kWrongShop, kShopForms}
                              : std::vector<std::string>{kWrongShop};
        EXPECT_EQ(log.lines, expected) << c.address;
        const std::vector<std::string> fetched =
            c.fetched.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.fetched};
        EXPECT_EQ(pages.listingRequests, fetched) << c.address;
    }
}

TEST_F(AddToListTest, ShopCountsPagesAndStartsTheCrawl) {
    struct Case {
        const char* what;
        std::string page; // UTF-8 markers in front of an empty 普通 listing
        std::string countLine;
        std::string pages; // empty: the zero-page message
    };
    const std::vector<Case> cases = {
        {"普通 markers", "<em class=\"offer-count\"> 35 </em>条<em class=page-count>3</em>页", "35",
         "3"},
        {"旺铺 markers", "<a class=\"erinfo_wplist\">20条</a><b class=ui-page-s-len>2</b>", "20",
         "2"},
        {"quoted page count", "offer-count\">7</em>条<em class=\"page-count\">4</em>页", "7", "4"},
        {"page count text kept", "<em class=page-count> 2 </em>页", "", " 2 "},
        {"no markers: one page", "<p>shop</p>", "", "1"},
        {"page count not a number: one page", "<em class=page-count>many</em>页", "", "1"},
        {"zero products, no page count", "<a class=\"erinfo_wplist\"> 0 条</a>", "0", ""},
        {"zero products but a page count", "erinfo_wplist\">0条</a><em class=page-count>1</em>页",
         "0", "1"},
        {"the zero test reads the 旺铺 marker only",
         "offer-count\">0</em>条erinfo_wplist\">3条</a>", "0", "1"},
    };
    for (const Case& c : cases) {
        log.lines.clear();
        // Each case's markers follow an "<html>" prefix; the page otherwise has no products, so
        // only the count and page lines matter.
        pages.pages["http://s.1688.com/page/offerlist.htm"] =
            "<html>"_gbk + text::Utf8ToGbk(c.page);
        add(CollectionMode::Shop, "http://s.1688.com/");
        ASSERT_GE(log.lines.size(), 2u) << c.what;
        EXPECT_EQ(log.lines[0], "  共搜索到：" + c.countLine + " 个商品\r\n") << c.what;
        // An empty expected page count stands for the zero-product message, which must be the only
        // line after the count line.
        if (c.pages.empty()) {
            EXPECT_EQ(log.lines, (std::vector<std::string>{log.lines[0], kNoProducts})) << c.what;
            continue;
        }
        // The message puts two spaces on each side of the first page-count text, which is quoted
        // unchanged (" 2 " stays " 2 "), while the total is also quoted as read.
        EXPECT_EQ(log.lines[1], "  宝贝页码从第 1 页到第  " + c.pages + "  页下载，总页码数是 " +
                                    c.pages + " 页！\r\n")
            << c.what;
        // pageTotal comes from reading the page text as a number, so " 2 " gives 2 and text that
        // is not a number gives the one-page default.
        EXPECT_EQ(collector.crawl().pageTotal, text::ReadNumber(c.pages)) << c.what;
        // When addToList returns, the crawl has already gone through all of its pages.
        EXPECT_EQ(collector.crawl().pagesRead, collector.crawl().pageTotal) << c.what;
    }
}

TEST_F(AddToListTest, CategoryAddressIsRecognisedInOrder) {
    struct Case {
        std::string address;
        // Kind 1 is an scid key, kind 2 is a catId or category- key, and kind 3 keeps the whole
        // trimmed address as the key.
        int kind; // 0: rejected
        std::string key;
    };
    const std::vector<Case> cases = {
        {"http://s.1688.com/search.htm?&scid=123&view=1", 1, "123"},
        {"http://s.1688.com/search.htm?a=1&scid= 12 &b", 1, "12"},
        // The key must be followed by "&": as the last parameter it is not read.
        {"http://s.1688.com/search.htm?a=1&scid=123", 0, ""},
        {"http://s.1688.com/search.htm?scid=123&a=1", 0, ""},
        {"http://s.1688.com/search.htm?&catId=55&b=2", 2, "55"},
        {"http://s.1688.com/page/category-777.htm", 2, "777"},
        {"http://s.1688.com/page/offerlist_9.htm", 3, "http://s.1688.com/page/offerlist_9.htm"},
        {"  http://s.1688.com/search.htm?keywords=a&x  ", 3,
         "http://s.1688.com/search.htm?keywords=a&x"},
        // Later markers override earlier ones.
        {"http://s.1688.com/search.htm?&catId=55&keywords=abc", 3,
         "http://s.1688.com/search.htm?&catId=55&keywords=abc"},
        {"http://s.1688.com/search.htm?&scid=5&catId=6", 2, ""},
        {"http://s.1688.com/search.htm?a=1&scid=5&category-8.htm", 2, "8"},
        // The markers are matched with their letter case; the key is cut without.
        {"http://s.1688.com/search.htm?&SCID=5&", 0, ""},
        {"http://s.1688.com/search.htm?&CATID=5&scid=7&", 1, "7"},
        {"http://s.1688.com/", 0, ""},
    };
    for (const Case& c : cases) {
        log.lines.clear();
        pages.listingRequests.clear();
        add(CollectionMode::List, c.address);
        // The key is checked first because an empty key is what rejection looks like, even when a
        // marker was found (for example, catId as the last parameter).
        EXPECT_EQ(collector.crawl().key, c.key) << c.address;
        if (c.key.empty()) {
            EXPECT_EQ(log.lines, (std::vector<std::string>{kWrongCategory, kCategoryForms}))
                << c.address;
            EXPECT_TRUE(pages.listingRequests.empty()) << c.address;
            continue;
        }
        // The kind is only meaningful for accepted addresses, so it is not checked for rejected
        // ones.
        EXPECT_EQ(collector.crawl().kind, c.kind) << c.address;
        // The first page is fetched as typed; nothing is served here.
        EXPECT_EQ(pages.listingRequests, std::vector<std::string>{c.address}) << c.address;
        // The first page is requested, but none is served, so the run ends with kEmptyFirstPage.
        EXPECT_EQ(log.lines, std::vector<std::string>{kEmptyFirstPage}) << c.address;
    }
}

TEST_F(AddToListTest, CategoryCountsPagesAndBuildsPageAddressesOfItsKind) {
    struct Case {
        std::string address;
        std::string page; // UTF-8
        std::string countLine;
        std::vector<std::string> fetched; // after the first page; empty: zero-page message
    };
    // Addresses of kinds 1 and 2 are rebuilt on this search prefix, followed by the key, the grid
    // view, the hot-sell order and pageNum from 1 up to the page count.
    const std::string search = "http://s.1688.com/search.htm?&search=y&";
    const std::vector<Case> cases = {
        {"http://s.1688.com/search.htm?&scid=123&x",
         "offer-count\">12</em>条<em class=page-count>2</em>页",
         "12",
         {search + "scid=123&viewType=grid&orderType=_hotsell&pageNum=1",
          search + "scid=123&viewType=grid&orderType=_hotsell&pageNum=2"}},
        {"http://s.1688.com/search.htm?&catId=55&",
         "共搜索到<em>3</span></em>个符合条件的产品",
         "3",
         {search + "catId=55&viewType=grid&orderType=_hotsell&pageNum=1"}},
        {"http://s.1688.com/page/category-77.htm",
         "<em class=\"page-count\">2</em>页",
         "",
         {search + "catId=77&viewType=grid&orderType=_hotsell&pageNum=1",
          search + "catId=77&viewType=grid&orderType=_hotsell&pageNum=2"}},
        // The whole address takes "?&pageNum=", even when it holds a query already.
        {"http://s.1688.com/search.htm?keywords=ab&x=1",
         "<p>",
         "",
         {"http://s.1688.com/search.htm?keywords=ab&x=1?&pageNum=1"}},
        {"http://s.1688.com/page/offerlist_9.htm",
         "共搜索到<em> 0 </span></em>个符合条件的产品",
         "0",
         {}},
    };
    for (const Case& c : cases) {
        log.lines.clear();
        pages.listingRequests.clear();
        pages.pages[c.address] = "<html>"_gbk + text::Utf8ToGbk(c.page);
        add(CollectionMode::List, c.address);
        ASSERT_GE(log.lines.size(), 2u) << c.address;
        EXPECT_EQ(log.lines[0], "  共搜索到：" + c.countLine + " 个商品\r\n") << c.address;
        // The first request is always the address as typed; the requests after it are the built
        // page addresses, one for each page.
        ASSERT_FALSE(pages.listingRequests.empty());
        EXPECT_EQ(pages.listingRequests.front(), c.address);
        const std::vector<std::string> fetched(pages.listingRequests.begin() + 1,
                                               pages.listingRequests.end());
        EXPECT_EQ(fetched, c.fetched) << c.address;
        // Zero products means no page addresses are built, and the second log line is the
        // no-products message.
        if (c.fetched.empty()) {
            EXPECT_EQ(log.lines[1], kNoProducts) << c.address;
        }
        // The shop host is taken from the address's host for every kind of category address.
        EXPECT_EQ(collector.crawl().shopHost, "s.1688.com");
    }
}

} // namespace
} // namespace collect
