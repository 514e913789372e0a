/*
 * Tests how the collector crawls a shop's or category's listing pages from a PageMap that serves
 * GBK pages by address, and the log lines, rows and shown row counts that result. A crawl fetches
 * the first page for its count markers and logs the goods count and page range. It then fetches
 * each numbered page in turn, logging a reading line before each page and the list's row total
 * after it, and a done line at the end. The helpers build those expected lines and pages, and
 * LongLog keeps only the ends of a very long log. The second half runs a collection from a pump
 * that tries to start others and may cancel it, and calls stop() during and outside a crawl.
 */
#include "collect/Collector.h"

#include "CollectTestHost.h"
#include "ListingFixtures.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>

namespace collect {
namespace {

using fixtures::Product;
using namespace text::literals;
using testing::PageMap;
using testing::RecordingCount;
using testing::RecordingLog;

// The crawl turns this root into kFirstPage and then into the ShopPage numbered addresses.
const std::string kShop = "http://s.1688.com/";
const std::string kFirstPage = "http://s.1688.com/page/offerlist.htm";

std::string ShopPage(int number) {
    return "http://s.1688.com/page/offerlist.htm?&pageNum=" + std::to_string(number);
}

std::string Reading(int number, long long total) {
    return "  线程：1  正在读取宝贝列表 第：  " + std::to_string(number) + " /" +
           std::to_string(total) + " 页\r\n";
}

// rows is the list's size after the page, rows from before the crawl included, not the page's new
// rows.
std::string Extracted(std::size_t rows) {
    return "  线程：1  读取成功，成功提取了：  " + std::to_string(rows) + "  个宝贝\r\n";
}

std::string Done(std::size_t rows) {
    return "  宝贝下载完成 【共提取了：  " + std::to_string(rows) + "  个宝贝】\r\n";
}

// The range always starts at page 1 and ends at the total, so the same text appears twice.
std::string PageRange(const std::string& pages) {
    return "  宝贝页码从第 1 页到第  " + pages + "  页下载，总页码数是 " + pages + " 页！\r\n";
}

// A first shop page with its count markers in front of the listing.
std::string WithCounts(const std::string& count, const std::string& pages, std::string listing) {
    // Only the markers are converted to GBK; listing is appended unchanged.
    return text::Utf8ToGbk("<em class=\"offer-count\">" + count + "</em>条<em class=page-count>" +
                           pages + "</em>页") +
           listing;
}

struct CrawlListingTest : ::testing::Test {
    // With no pump and no browser, every page comes straight from PageMap, and count records each
    // row total shown.
    CrawlListingTest() : collector(list, {log, pages, nullptr, nullptr, &count}, server()) {}

    static settings::ServerSettings server() {
        // NewTmall rows link to this host, as the item.htm addresses expected below show.
        settings::ServerSettings s;
        s.taobaoItemHost = "item.example.test";
        return s;
    }

    void crawlShop() { collector.addToList(CollectionMode::Shop, kShop); }

    ProductList list;
    RecordingLog log;
    RecordingCount count;
    PageMap pages;
    Collector collector;
};

TEST_F(CrawlListingTest, ShopOfTwoPagesInDifferentLayouts) {
    const std::vector<Product> first = {{"11", "甲", "1.10"}, {"12", "乙", "1.20"}};
    const std::vector<Product> second = {{"21", "丙", "2.10"}};
    // The first page's own listing adds no rows: the list ends at 1 existing + 2 + 1 = 4, with the
    // first products taken from the ShopPage(1) fetch.
    pages.pages[kFirstPage] = WithCounts("3", "2", fixtures::OrdinaryPage(first));
    pages.pages[ShopPage(1)] = fixtures::OrdinaryPage(first);
    pages.pages[ShopPage(2)] = fixtures::NewTmallPage(second);
    // This row stays at index 0 and is counted in every Extracted total, hence 3 and then 4.
    list.append({"already listed", "", "x", "1"});

    crawlShop();

    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"  共搜索到：3 个商品\r\n", PageRange("2"), Reading(1, 2),
                                        Extracted(3), Reading(2, 2), Extracted(4), Done(4)}));
    EXPECT_EQ(pages.listingRequests,
              (std::vector<std::string>{kFirstPage, ShopPage(1), ShopPage(2)}));
    ASSERT_EQ(list.count(), 4u);
    EXPECT_EQ(list.cell(1, 0), "甲"_gbk);
    EXPECT_EQ(list.cell(1, 1), "1.10");
    // Ordinary-layout rows link to a detail address built from the product id.
    EXPECT_EQ(list.cell(1, 2), "http://detail.1688.com/offer/11.html");
    EXPECT_EQ(list.cell(1, 3), "11");
    EXPECT_EQ(list.cell(3, 0), "丙"_gbk);
    EXPECT_EQ(list.cell(3, 1), "2.10");
    EXPECT_EQ(list.cell(3, 2), "http://item.example.test/item.htm?id=21");
    EXPECT_EQ(list.cell(3, 3), "21");
    // One shown count per page: the list total after it.
    EXPECT_EQ(count.shown, (std::vector<std::size_t>{3, 4}));
}

TEST_F(CrawlListingTest, EachLayoutFillsTheList) {
    // Product 32 has no price, so the prices found are 3.00 and 1 and are handed out in order: row
    // 1 gets 1 and row 2 none.
    const std::vector<Product> products = {{"31", "a", "3.00"}, {"32", "b", ""}, {"33", "c", "1"}};
    for (const std::string& listing :
         {fixtures::OrdinaryPage(products), fixtures::WangpuPage(products),
          fixtures::ShopStreetPage(products), fixtures::NewTmallPage(products)}) {
        list.clear();
        log.lines.clear();
        pages.pages[kFirstPage] = listing;
        pages.pages[ShopPage(1)] = listing;
        crawlShop();
        // Without count markers the goods count is blank and the range is a single page.
        EXPECT_EQ(log.lines, (std::vector<std::string>{"  共搜索到： 个商品\r\n", PageRange("1"),
                                                       Reading(1, 1), Extracted(3), Done(3)}));
        ASSERT_EQ(list.count(), 3u);
        EXPECT_EQ(list.cell(0, 3), "31");
        EXPECT_EQ(list.cell(1, 1), "1") << "the second price found goes to the second link";
        EXPECT_EQ(list.cell(2, 1), "");
    }
}

TEST_F(CrawlListingTest, ProductsAfterThePagerMarkerAreNotListed) {
    // The pager marker ends the listing: 41 comes before it and 42 after it.
    const std::string pager = "<div data-config=\"{&quot;分页器&quot;:1}\">";
    const std::string listing = fixtures::OrdinaryPage({{"41", "a", "1"}}, pager) +
                                fixtures::OrdinaryPage({{"42", "b", "2"}});
    pages.pages[kFirstPage] = listing;
    pages.pages[ShopPage(1)] = listing;
    crawlShop();
    ASSERT_EQ(list.count(), 1u);
    EXPECT_EQ(list.cell(0, 3), "41");
}

TEST_F(CrawlListingTest, PageThatLoadsEmptyOrMatchesNothingAddsNoRows) {
    pages.pages[kFirstPage] = WithCounts("9", "3", "");
    pages.pages[ShopPage(1)] = fixtures::ShopStreetPage({{"51", "a", "1"}});
    // The unknown layout matches nothing and page 3 comes back empty, so the total stays 1 through
    // pages 2 and 3. The claimed 9 goods limit nothing.
    pages.pages[ShopPage(2)] = "<html>a layout nobody knows</html>";
    // Page 3 is not served: the fetch fails and the page is empty.
    crawlShop();
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"  共搜索到：9 个商品\r\n", PageRange("3"), Reading(1, 3),
                                        Extracted(1), Reading(2, 3), Extracted(1), Reading(3, 3),
                                        Extracted(1), Done(1)}));
}

// Keeps the number of lines and the first and last few of them (as UTF-8).
class LongLog : public LogSink {
public:
    // first keeps the first three messages as UTF-8. last is a ring indexed by count % 3 that
    // keeps the three latest in raw GBK.
    void log(const std::string& message) override {
        ++count;
        if (first.size() < 3)
            first.push_back(text::GbkToUtf8(message));
        last[count % 3] = message;
    }
    // Walks the last three counts in arrival order: with count 200001, i runs 199999 to 200001,
    // which are slots 1, 2 and 0. It needs at least three lines logged.
    std::vector<std::string> lastLines() const {
        std::vector<std::string> lines;
        for (std::size_t i = count - 2; i <= count; ++i)
            lines.push_back(text::GbkToUtf8(last[i % 3]));
        return lines;
    }
    std::size_t count = 0;
    std::vector<std::string> first;
    std::string last[3];
};

TEST_F(CrawlListingTest, PageCountFarBeyondTheShopGoesOnPageByPage) {
    // The shop claims 99999 pages and has two: every page is read, the empty ones add nothing.
    pages.pages[kFirstPage] = WithCounts("3", "99999", "");
    pages.pages[ShopPage(1)] = fixtures::OrdinaryPage({{"61", "a", "1"}, {"62", "b", "2"}});
    pages.pages[ShopPage(2)] = fixtures::WangpuPage({{"63", "c", "3"}});
    int emptyPages = 0;
    // Every address outside the map counts as an empty fetch: pages 3 to 99999, 99999 − 2 = 99997.
    pages.otherPages = [&](const std::string&) {
        ++emptyPages;
        return std::string();
    };
    LongLog longLog;
    // A collector of its own logs into longLog, so only the ends of the long log are kept.
    Collector shop(list, {longLog, pages, nullptr, nullptr, nullptr}, server());
    shop.addToList(CollectionMode::Shop, kShop);
    EXPECT_EQ(emptyPages, 99997);
    EXPECT_EQ(list.count(), 3u);
    EXPECT_EQ(shop.crawl().pagesRead, 99999);
    // Two header lines, a reading and an extracted line per page, and the done line: 2 + 2 × 99999
    // + 1 = 200001.
    EXPECT_EQ(longLog.count, 2u + 2 * 99999 + 1);
    EXPECT_EQ(longLog.first[1], PageRange("99999"));
    EXPECT_EQ(longLog.first[2], Reading(1, 99999));
    EXPECT_EQ(longLog.lastLines(),
              (std::vector<std::string>{Reading(99999, 99999), Extracted(3), Done(3)}));
}

TEST_F(CrawlListingTest, ListingPageOfFiveMegabytes) {
    std::vector<Product> products;
    for (int i = 0; i < 60; ++i)
        products.push_back({std::to_string(7000 + i), "产品" + std::to_string(i), "9.99"});
    // Page furniture between the products brings the page to about 5 MB.
    const std::string filler(5 * 1024 * 1024 / 60, 'x');
    std::string listing;
    for (const Product& p : products)
        listing += "<DIV>" + filler + "</DIV>" + fixtures::OrdinaryPage({p});
    ASSERT_GT(listing.size(), 5u * 1024 * 1024);
    pages.pages[kFirstPage] = listing;
    pages.pages[ShopPage(1)] = listing;
    crawlShop();
    ASSERT_EQ(list.count(), 60u);
    EXPECT_EQ(list.cell(59, 3), "7059");
    EXPECT_EQ(log.lines.back(), Done(60));
}

TEST_F(CrawlListingTest, ZeroBytesOfAPageBecomeSpaces) {
    std::string listing = fixtures::ShopStreetPage({{"81", "a", "1"}});
    // Two zero bytes go before the page and one just before the product link; the product must
    // still be found.
    listing.insert(0, std::string("\0\0", 2));
    listing.replace(listing.find("<a href"), 0, std::string("\0", 1));
    pages.pages[kFirstPage] = listing;
    pages.pages[ShopPage(1)] = listing;
    crawlShop();
    ASSERT_EQ(list.count(), 1u);
    EXPECT_EQ(list.cell(0, 3), "81");
}

TEST_F(CrawlListingTest, ACompletedCrawlReadsNothingMore) {
    pages.pages[kFirstPage] = fixtures::OrdinaryPage({{"91", "a", "1"}});
    pages.pages[ShopPage(1)] = pages.pages[kFirstPage];
    crawlShop();
    const std::size_t requests = pages.listingRequests.size();
    const std::size_t lines = log.lines.size();
    // Asking the finished crawl for page 1 again fetches and logs nothing.
    collector.crawlListing(1);
    EXPECT_EQ(pages.listingRequests.size(), requests);
    EXPECT_EQ(log.lines.size(), lines);
}

// Kinds 1 and 2 put the key into the scid or catId search parameter on the shop host, and kind 3
// uses the key itself as the base address. A List crawl of kind 0, and the Single and None modes,
// give an empty address.
TEST(ListingPageAddressTest, EveryModeAndKind) {
    ListingCrawl crawl;
    crawl.shopHost = "127.0.0.1:81";
    crawl.key = "k";
    struct Case {
        CollectionMode mode;
        int kind;
        std::string address;
    };
    const std::vector<Case> cases = {
        {CollectionMode::Shop, 0, "http://127.0.0.1:81/page/offerlist.htm?&pageNum=12"},
        {CollectionMode::List, 1,
         "http://127.0.0.1:81/"
         "search.htm?&search=y&scid=k&viewType=grid&orderType=_hotsell&pageNum=12"},
        {CollectionMode::List, 2,
         "http://127.0.0.1:81/"
         "search.htm?&search=y&catId=k&viewType=grid&orderType=_hotsell&pageNum=12"},
        {CollectionMode::List, 3, "k?&pageNum=12"},
        {CollectionMode::List, 0, ""},
        {CollectionMode::Single, 1, ""},
        {CollectionMode::None, 1, ""},
    };
    for (const Case& c : cases) {
        crawl.kind = c.kind;
        // The page number is appended as pageNum=12 in every non-empty case.
        EXPECT_EQ(ListingPageAddress(c.mode, crawl, 12), c.address);
    }
}

} // namespace
} // namespace collect

namespace collect {
namespace {

// The line logged for each add-to-list refused while a collection runs.
const std::string kRefused = "  正在采集，请等本次采集完成后再添加！\r\n";

// A window's event pump that lets the user act while the collection waits: it tries to start
// another add-to-list every time, in each mode in turn with that mode's kind of address, and
// may cancel the running one once the list holds enough.
class ActingPump : public net::EventPump {
public:
    void processPendingEvents() override { act(); }
    void waitFor(std::chrono::milliseconds) override { act(); }

    Collector* collector = nullptr;
    ProductList* list = nullptr;
    std::size_t cancelAtRows = 0; // 0: never
    int reentries = 0;
    int refused = 0;

private:
    // Every pump call, whether pumping or waiting, makes the next click in the rotation. A false
    // return from addToList counts as a refusal, and once the list reaches cancelAtRows every
    // later call cancels.
    void act() {
        if (collector == nullptr)
            return;
        struct Click {
            CollectionMode mode;
            const char* address;
        };
        static const Click clicks[] = {
            {CollectionMode::Single, "http://detail.1688.com/offer/1.html"},
            {CollectionMode::List, "http://other.1688.com/page/offerlist_9.htm"},
            {CollectionMode::Shop, "http://other.1688.com/"},
            {CollectionMode::None, "http://other.1688.com/"},
        };
        // reentries counts the clicks and picks Single, List, Shop and None in turn.
        const Click& click = clicks[reentries++ % 4];
        refused += !collector->addToList(click.mode, click.address);
        if (cancelAtRows != 0 && list->count() >= cancelAtRows)
            collector->cancel();
    }
};

class AppendLog : public ProductListObserver {
public:
    // For example "2+1" is one row appended after two.
    void rowsAppended(std::size_t first, std::size_t count) override {
        appends.push_back(std::to_string(first) + "+" + std::to_string(count));
    }
    std::vector<std::string> appends;
};

struct GuardedCollectionTest : CrawlListingTest {
    // pumped shares the fixture's list, log and pages with the base collector but runs under the
    // acting pump, which is wired to it after construction.
    GuardedCollectionTest() : pumped(list, {log, pages, &pump, nullptr, &count}, server()) {
        pump.collector = &pumped;
        pump.list = &list;
        const std::vector<Product> first = {{"11", "甲", "1.10"}, {"12", "乙", "1.20"}};
        pages.pages[kFirstPage] = WithCounts("3", "2", fixtures::OrdinaryPage(first));
        pages.pages[ShopPage(1)] = fixtures::OrdinaryPage(first);
        pages.pages[ShopPage(2)] = fixtures::OrdinaryPage({{"21", "丙", "2.10"}});
        list.addObserver(&appended);
    }
    bool crawlPumped() { return pumped.addToList(CollectionMode::Shop, kShop); }

    ActingPump pump;
    AppendLog appended;
    Collector pumped;
};

TEST_F(GuardedCollectionTest, AnAddToListThatArrivesWhileOneRunsIsRefused) {
    EXPECT_TRUE(crawlPumped());
    EXPECT_GT(pump.reentries, 0);
    // Every click was refused, the None click included.
    EXPECT_EQ(pump.refused, pump.reentries);
    // Clicks in other modes changed neither the pages read nor the record of the crawl.
    EXPECT_EQ(pages.listingRequests,
              (std::vector<std::string>{kFirstPage, ShopPage(1), ShopPage(2)}));
    // The Single click would have asked for a product page; none was asked for.
    EXPECT_TRUE(pages.productRequests.empty());
    EXPECT_EQ(pumped.crawl().mode, CollectionMode::Shop);
    EXPECT_EQ(pumped.crawl().shopHost, "s.1688.com");
    EXPECT_EQ(pumped.crawl().pagesRead, 2);
    EXPECT_EQ(list.count(), 3u);
    // Each refused click says so in one line; the crawl's own lines are all there.
    const auto refusals = std::count(log.lines.begin(), log.lines.end(), kRefused);
    EXPECT_EQ(refusals, pump.refused);
    std::vector<std::string> crawlLines;
    std::copy_if(log.lines.begin(), log.lines.end(), std::back_inserter(crawlLines),
                 [](const std::string& line) { return line != kRefused; });
    EXPECT_EQ(crawlLines,
              (std::vector<std::string>{"  共搜索到：3 个商品\r\n", PageRange("2"), Reading(1, 2),
                                        Extracted(2), Reading(2, 2), Extracted(3), Done(3)}));
    // The list told its observers of every page's rows.
    EXPECT_EQ(appended.appends, (std::vector<std::string>{"0+2", "2+1"}));
    EXPECT_FALSE(pumped.busy());

    // Once it has ended, the next one runs.
    pump.collector = nullptr;
    EXPECT_TRUE(crawlPumped());
    EXPECT_EQ(list.count(), 6u);
}

TEST_F(GuardedCollectionTest, ACancelledCollectionReadsNoFurtherPageAndAddsNoRow) {
    // The pump cancels on its first call after page 1 has put two rows in, so page 2 is never
    // asked for.
    pump.cancelAtRows = 2; // the first page's rows are in: the window closes
    EXPECT_TRUE(crawlPumped());
    EXPECT_EQ(pages.listingRequests, (std::vector<std::string>{kFirstPage, ShopPage(1)}));
    EXPECT_EQ(list.count(), 2u);
    std::vector<std::string> crawlLines;
    std::copy_if(log.lines.begin(), log.lines.end(), std::back_inserter(crawlLines),
                 [](const std::string& line) { return line != kRefused; });
    // A cancelled crawl logs no done line after its last page.
    EXPECT_EQ(crawlLines.back(), Extracted(2));
    EXPECT_FALSE(pumped.busy());
}

std::string Stopped(std::size_t rows) {
    return "  采集已停止，列表中保留了已采集的宝贝，共  " + std::to_string(rows) + "  个宝贝\r\n";
}

// 停止 clicked while the page at `stopAt` loads: the page in flight is still read and its
// products kept; no further page is asked for.
TEST_F(CrawlListingTest, StopEndsTheCollectionAfterThePageInFlight) {
    const std::vector<Product> first = {{"11", "甲", "1.10"}, {"12", "乙", "1.20"}};
    const std::vector<Product> second = {{"21", "丙", "2.10"}};
    struct Case {
        std::string stopAt;
        std::vector<std::string> requests;
        std::size_t rows;
        std::vector<std::string> lastLines;
    };
    // A stop during the first page still logs that page's range and ends with no rows. A stop
    // during page 3, the last, lets the crawl complete, so Done is logged rather than Stopped.
    const Case cases[] = {
        {kFirstPage, {kFirstPage}, 0, {PageRange("3"), Stopped(0)}},
        {ShopPage(1), {kFirstPage, ShopPage(1)}, 2, {Extracted(2), Stopped(2)}},
        {ShopPage(2), {kFirstPage, ShopPage(1), ShopPage(2)}, 3, {Extracted(3), Stopped(3)}},
        // The last page: the collection is complete, nothing was stopped.
        {ShopPage(3),
         {kFirstPage, ShopPage(1), ShopPage(2), ShopPage(3)},
         4,
         {Extracted(4), Done(4)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stopAt);
        list.clear();
        log.lines.clear();
        pages.listingRequests.clear();
        pages.pages.clear();
        const std::map<std::string, std::string> served = {
            {kFirstPage, WithCounts("4", "3", fixtures::OrdinaryPage(first))},
            {ShopPage(1), fixtures::OrdinaryPage(first)},
            {ShopPage(2), fixtures::OrdinaryPage(second)},
            {ShopPage(3), fixtures::OrdinaryPage({{"31", "丁", "3.10"}})},
        };
        // The map is cleared, so every page goes through otherPages, which calls stop() while that
        // page is being fetched and then serves it anyway.
        pages.otherPages = [&](const std::string& address) {
            if (address == c.stopAt)
                collector.stop();
            const auto page = served.find(address);
            return page == served.end() ? std::string() : page->second;
        };
        crawlShop();
        EXPECT_EQ(pages.listingRequests, c.requests);
        EXPECT_EQ(list.count(), c.rows);
        ASSERT_GE(log.lines.size(), 2u);
        EXPECT_EQ(std::vector<std::string>(log.lines.end() - 2, log.lines.end()), c.lastLines);
        EXPECT_FALSE(collector.busy());
        // After the crawl neither busy nor the stop request remains, so the next case starts
        // clean.
        EXPECT_FALSE(collector.stopping());
    }
}

TEST_F(CrawlListingTest, AStopWhileNothingRunsLeavesTheNextCollectionWhole) {
    const std::vector<Product> first = {{"11", "甲", "1.10"}};
    pages.pages[kFirstPage] = WithCounts("2", "2", fixtures::OrdinaryPage(first));
    pages.pages[ShopPage(1)] = fixtures::OrdinaryPage(first);
    pages.pages[ShopPage(2)] = fixtures::OrdinaryPage({{"21", "丙", "2.10"}});
    // A stop() while nothing runs does not carry over: both pages are read and the crawl ends with
    // Done.
    collector.stop();
    crawlShop();
    EXPECT_EQ(list.count(), 2u);
    EXPECT_EQ(log.lines.back(), Done(2));
}

} // namespace
} // namespace collect
