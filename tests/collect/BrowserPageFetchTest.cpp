/*
 * Tests the collector's fetch of listing pages through a scripted hidden browser, and its fallback
 * to the page source's direct fetch. ScriptedBrowser answers its completion, busy and location
 * queries from a cycle counter that only its location reads advance. Each case therefore sets the
 * cycles at which the page counts as loaded, idle or off the lock page, while CountingPump counts
 * the pumping and pauses between reads. Later cases give the browser two serialisations of a page,
 * plus a direct-fetch copy through PageMap, to check which copy supplies the counts and listings.
 * The last case checks that the browser is released once a collection got under way.
 */
#include "collect/Collector.h"

#include "CollectTestHost.h"
#include "ListingFixtures.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>

namespace collect {
namespace {

using testing::PageMap;
using testing::RecordingLog;

// A browser whose state is scripted by the waiting cycle in which it is asked: `cycle` counts
// the location reads, which the fetch makes once per cycle.
class ScriptedBrowser : public HiddenBrowser {
public:
    // Records each navigation; release() appends "released" to the same vector, so a test checks
    // the pages visited and the release in one order.
    void navigate(const std::string& address) override { navigated.push_back(address); }
    // With completeFrom 0 the page is complete before the first location read.
    bool documentComplete() override { return cycle >= completeFrom; }
    // Busy while fewer than idleFrom location reads have happened; with idleFrom 0 it is never
    // busy.
    bool busy() override { return cycle < idleFrom; }
    // Reads 1 to lockedUntil return an address on the fixture's securityHost, which the collector
    // answers with the lock line. Later reads return the shop.
    std::string location() override {
        ++cycle;
        return cycle <= lockedUntil ? "http://sec.example.test/query.htm?smApp=x" : "http://shop/";
    }
    std::string serializedDocument() override { return document; }
    // Counted so tests can tell whether the collector turned to the second serialisation at all.
    std::string otherSerialisation() override {
        ++otherReads;
        return otherDocument;
    }
    void release() override { navigated.push_back("released"); }

    int cycle = 0;
    int completeFrom = 0;
    int idleFrom = 0;
    int lockedUntil = 0;
    std::string document = "<HTML><BODY>loaded</BODY></HTML>";
    // Empty by default, so unless a case sets it the other form offers nothing.
    std::string otherDocument;
    int otherReads = 0;
    std::vector<std::string> navigated; // and "released"
};

// Counts instead of pausing, so even sixteen waiting cycles take no time.
class CountingPump : public net::EventPump {
public:
    void processPendingEvents() override { ++calls; }
    void waitFor(std::chrono::milliseconds) override { ++waits; }
    int calls = 0;
    int waits = 0; // pauses that kept the window alive
};

struct BrowserPageFetchTest : ::testing::Test {
    // The cases below expect BrowserWait{0, 5, 3, 16} to give five pauses per cycle, at least
    // three cycles and at most sixteen. A null withBrowser means no browser.
    Collector collector(HiddenBrowser* withBrowser) {
        settings::ServerSettings server;
        // ScriptedBrowser's lock-page address is on this host, which is how those reads are
        // recognised.
        server.securityHost = "sec.example.test";
        return Collector(list, {log, pages, &pump, withBrowser, nullptr}, server,
                         BrowserWait{0, 5, 3, 16});
    }

    ProductList list;
    RecordingLog log;
    PageMap pages;
    CountingPump pump;
    ScriptedBrowser browser;
};

// The UTF-8 form in which RecordingLog keeps the line logged for each cycle that finds the lock
// page.
const char* const kLocked = "  线程：1  淘宝锁定，请换账号登陆或换IP或稍后再试！\r\n";

TEST_F(BrowserPageFetchTest, WaitsInCyclesUntilLoadedAndIdle) {
    struct Case {
        const char* what;
        int completeFrom, idleFrom, lockedUntil;
        int cycles;      // waiting cycles
        int lockedLines; // lock-page lines logged
    };
    // Lock for four cycles: reads 1–4 hit the security host and log four lines, and read 5 gives
    // the shop, so five cycles pass although the page was loaded and idle from the start. Busy
    // until the seventh: busy() holds through read 6.
    const std::vector<Case> cases = {
        {"loaded at once: at least three cycles", 0, 0, 0, 3, 0},
        {"loaded in the fifth cycle", 5, 0, 0, 5, 0},
        {"busy until the seventh", 0, 7, 0, 7, 0},
        {"never loaded: sixteen cycles", 100, 0, 0, 16, 0},
        {"lock page for four cycles", 0, 0, 4, 5, 4},
        {"lock page throughout: the line every cycle", 0, 0, 100, 16, 15},
    };
    for (const Case& c : cases) {
        // The browser, log and pump counters are reset and a collector is built anew for each
        // case, so no count carries over.
        browser = ScriptedBrowser();
        browser.completeFrom = c.completeFrom;
        browser.idleFrom = c.idleFrom;
        browser.lockedUntil = c.lockedUntil;
        log.lines.clear();
        pump.calls = 0;
        pump.waits = 0;
        Collector fetching = collector(&browser);
        EXPECT_EQ(fetching.browserPageFetch("http://shop/page/offerlist.htm"),
                  "<HTML><BODY>loaded</BODY></HTML>")
            << c.what;
        EXPECT_EQ(browser.navigated, std::vector<std::string>{"http://shop/page/offerlist.htm"});
        // Every cycle is five pauses that keep the window alive, and every cycle but the
        // sixteenth reads the location after pumping once more.
        const int checks = std::min(c.cycles, 15);
        EXPECT_EQ(browser.cycle, checks) << c.what;
        EXPECT_EQ(pump.waits, c.cycles * 5) << c.what;
        EXPECT_EQ(pump.calls, checks) << c.what;
        EXPECT_EQ(log.lines, std::vector<std::string>(c.lockedLines, kLocked)) << c.what;
        // A page the browser serialised is never fetched directly.
        EXPECT_TRUE(pages.listingRequests.empty()) << c.what;
    }
}

TEST_F(BrowserPageFetchTest, FallsBackToTheDirectFetchWhenTheBrowserYieldsNothing) {
    // An empty serialisation sends the collector to PageMap's listingPage, after the minimum three
    // cycles of waiting.
    browser.document.clear();
    pages.pages["http://shop/x"] = "direct page";
    Collector fetching = collector(&browser);
    EXPECT_EQ(fetching.browserPageFetch("http://shop/x"), "direct page");
    EXPECT_EQ(browser.cycle, 3);
    EXPECT_EQ(pages.listingRequests, std::vector<std::string>{"http://shop/x"});
}

TEST_F(BrowserPageFetchTest, WithoutBrowserEveryPageIsFetchedDirectlyWithoutWaiting) {
    pages.pages["http://shop/x"] = "direct page";
    // With a null browser the pump is never used, and an address missing from the map yields
    // PageMap's empty string.
    Collector fetching = collector(nullptr);
    EXPECT_EQ(fetching.browserPageFetch("http://shop/x"), "direct page");
    EXPECT_EQ(fetching.browserPageFetch("http://shop/missing"), "");
    EXPECT_EQ(pump.calls + pump.waits, 0);
    EXPECT_EQ(pages.listingRequests,
              (std::vector<std::string>{"http://shop/x", "http://shop/missing"}));
}

TEST_F(BrowserPageFetchTest, CountsLostInOneFormAreReadInTheOtherThenInTheDirectFetch) {
    // The browser writes a document in one form; the same document in its other form, and as
    // the direct fetch gets it, may keep what the count markers need.
    struct Case {
        const char* what;
        CollectionMode mode;
        std::string own, other, direct; // UTF-8 first pages
        std::vector<std::string> lines; // the log lines up to the crawl's first
        int otherReads;
        std::size_t directFetches;
    };
    const std::string crawl2 = "  宝贝页码从第 1 页到第  2  页下载，总页码数是 2 页！\r\n";
    const std::vector<Case> cases = {
        {"shop, complete in its own form",
         CollectionMode::Shop,
         "<EM class=\"offer-count\">45</EM>条<B class=ui-page-s-len>2</B>",
         "",
         "",
         {"  共搜索到：45 个商品\r\n", crawl2},
         0,
         0},
        {"shop, unquoted count: the other form",
         CollectionMode::Shop,
         "<A class=offerinfo_wplist>45条</A><B class=ui-page-s-len>2</B>",
         "<a class=\"offerinfo_wplist\">45条</a><b class=\"ui-page-s-len\">2</b>",
         "",
         {"  共搜索到：45 个商品\r\n", crawl2},
         1,
         0},
        {"category, end tag lost in both: the direct fetch",
         CollectionMode::List,
         "共搜索到<em>0</em>个符合条件的产品",
         "共搜索到<EM>0</EM>个符合条件的产品",
         "共搜索到<em>0</span></em>个符合条件的产品",
         {"  共搜索到：0 个商品\r\n", "  该分类未识别到宝贝！\r\n"},
         1,
         1},
        {"category, only the page count in the direct fetch",
         CollectionMode::List,
         "offer-count\">12</em>条",
         "",
         "<em class=page-count>2</em>页",
         {"  共搜索到：12 个商品\r\n", crawl2},
         1,
         1},
    };
    for (const Case& c : cases) {
        // Shop cases start from the root and the collector navigates to offerlist.htm. Category
        // cases pass the offerlist_7 address itself. Either way the direct copy is served at that
        // address.
        const std::string address = c.mode == CollectionMode::Shop
                                        ? "http://shop/page/offerlist.htm"
                                        : "http://shop/page/offerlist_7.htm";
        browser = ScriptedBrowser();
        // Both forms are GBK, marked by upper- and lower-case html tags. An empty other form stays
        // empty rather than becoming a bare tag.
        browser.document = "<HTML>" + text::Utf8ToGbk(c.own);
        browser.otherDocument = c.other.empty() ? "" : "<html>" + text::Utf8ToGbk(c.other);
        pages.pages.clear();
        pages.listingRequests.clear();
        pages.pages[address] = "<html>" + text::Utf8ToGbk(c.direct);
        log.lines.clear();
        Collector collecting = collector(&browser);
        collecting.addToList(c.mode, c.mode == CollectionMode::Shop ? "http://shop/" : address);
        ASSERT_GE(log.lines.size(), c.lines.size()) << c.what;
        EXPECT_EQ(std::vector<std::string>(log.lines.begin(), log.lines.begin() + c.lines.size()),
                  c.lines)
            << c.what;
        // The crawl's pages yield no links in either form: each is read in both.
        const int crawled = static_cast<int>(browser.navigated.size()) - 2;
        EXPECT_EQ(browser.otherReads, c.otherReads + crawled) << c.what;
        EXPECT_EQ(pages.listingRequests, std::vector<std::string>(c.directFetches, address))
            << c.what;
    }
}

TEST_F(BrowserPageFetchTest, ListingsTakeTheFirstLayoutFoundInEitherForm) {
    const std::vector<fixtures::Product> products = {{"101", "裙子", "9.50"}, {"102", "T恤", ""}};
    const std::vector<fixtures::Product> others = {{"201", "鞋", "3.00"}};
    // The 店铺街 layout as its patterns read it, and without its quotes, which they do not.
    const std::string street = fixtures::ShopStreetPage(products);
    // Strips every double quote; after an erase the search restarts at the same index, which now
    // holds the next character.
    std::string unread = street;
    for (std::size_t at = unread.find('"'); at != std::string::npos; at = unread.find('"', at))
        unread.erase(at, 1);
    // The ordinary layout comes before the shop-street one. When the own form holds the ordinary
    // layout, the other form is never read for the crawl page. Otherwise it is read once to look
    // for an earlier layout, which wins over a match in the own form, as the last case shows.
    const struct {
        const char* what;
        std::string own, other;
        std::vector<std::string> ids;
        int otherReads; // by the crawl's one page
    } cases[] = {
        {"普通 in its own form: nothing comes before it",
         fixtures::OrdinaryPage(products),
         "",
         {"101", "102"},
         0},
        {"店铺街 in its own form, nothing before it in the other",
         street,
         unread,
         {"101", "102"},
         1},
        {"nothing in its own form", unread, street, {"101", "102"}, 1},
        {"an earlier layout in the other form",
         fixtures::ShopStreetPage(others),
         fixtures::OrdinaryPage(products),
         {"101", "102"},
         1},
    };
    for (const auto& c : cases) {
        browser = ScriptedBrowser();
        browser.document = c.own;
        browser.otherDocument = c.other;
        list.clear();
        Collector collecting = collector(&browser);
        collecting.addToList(CollectionMode::Shop, "http://shop/");
        std::vector<std::string> ids;
        for (std::size_t i = 0; i < list.count(); ++i)
            ids.push_back(list.cell(i, 3));
        EXPECT_EQ(ids, c.ids) << c.what;
        // Column 1 is the price; 9.50 belongs to product 101, so in every case the rows come from
        // products, not others.
        EXPECT_EQ(list.cell(0, 1), "9.50") << c.what;
        // The first page's counts are missing in both forms and read once in the other.
        EXPECT_EQ(browser.otherReads, 1 + c.otherReads) << c.what;
    }
}

TEST_F(BrowserPageFetchTest, TheBrowserGivesBackItsPageWhenTheCollectionIsOver) {
    // The page count of 2 makes the crawl visit pageNum=1 and pageNum=2 after the first page.
    browser.document = "<HTML>" + text::Utf8ToGbk("<em class=page-count>2</em>页");
    Collector collecting = collector(&browser);
    collecting.addToList(CollectionMode::Shop, "http://shop/");
    EXPECT_EQ(browser.navigated,
              (std::vector<std::string>{"http://shop/page/offerlist.htm",
                                        "http://shop/page/offerlist.htm?&pageNum=1",
                                        "http://shop/page/offerlist.htm?&pageNum=2", "released"}));
    // A collection refused at once gives nothing back; one that reads nothing still does.
    collecting.addToList(CollectionMode::Shop, "   ");
    collecting.addToList(CollectionMode::List, "http://shop/no-key");
    EXPECT_EQ(browser.navigated.back(), "released");
    EXPECT_EQ(browser.navigated.size(), 5u);
}

} // namespace
} // namespace collect
