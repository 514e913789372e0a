// The collector against the marketplace simulator: its pages in every layout through the
// listing patterns, and whole collections over loopback HTTP with the real page fetch.

#include "collect/Collector.h"
#include "collect/NetPageSource.h"
#include "simulator/MarketPages.h"
#include "support/CrawlLogLines.h"
#include "support/LoopbackServer.h"
#include "text/Gbk.h"

#include "CollectTestHost.h"

#include <gtest/gtest.h>
#include <httplib.h>

namespace collect {
namespace {

using simulator::ListedProduct;
using simulator::PageLayout;
using testing::RecordingLog;
using testing_support::LoopbackServer;

TEST(SimulatorPagesTest, EveryLayoutIsReadByTheListingPatterns) {
    // The same extractor reads all four layouts, each at natural size and padded; only the format
    // it reports and the Tmall row count differ by case.
    const ListingExtractor extractor("item.taobao.com");
    struct Case {
        PageLayout layout;
        ListingFormat format;
    };
    for (const Case& c : {Case{PageLayout::Ordinary, ListingFormat::Ordinary},
                          Case{PageLayout::Wangpu, ListingFormat::Ordinary},
                          Case{PageLayout::ShopStreet, ListingFormat::ShopStreet},
                          Case{PageLayout::NewTmall, ListingFormat::NewTmall}}) {
        // 0 leaves the page at its natural size; 400 * 1024 = 409600 pads it, and the checks below
        // accept 368640 to 450560 bytes, that is 90 % to 110 %.
        for (std::size_t padTo : {std::size_t{0}, std::size_t{400 * 1024}}) {
            simulator::ListingPageSpec spec;
            spec.layout = c.layout;
            spec.host = "127.0.0.1:1";
            // 60 products with prefix "77"; the checks below derive 60 / 7 = 8 rows without a
            // price match (52 remain) and 60 / 9 = 6 Tmall rows dropped (54 remain).
            spec.products = simulator::ListingProducts("77", 60, 60, 1, 7, 9);
            // Four "88" products placed after the pager; CutAtPager must drop them, or linkMatches
            // would read 64.
            spec.afterPager = simulator::ListingProducts("88", 4, 4, 1);
            spec.padTo = padTo;
            const std::string page = simulator::ListingPageHtml(spec);
            if (padTo > 0) {
                EXPECT_GT(page.size(), padTo * 9 / 10);
                EXPECT_LT(page.size(), padTo * 11 / 10);
            }
            const ListingExtract extract = extractor.extract(CutAtPager(page));
            const int layout = static_cast<int>(c.layout);
            EXPECT_EQ(extract.format, c.format) << layout;
            EXPECT_EQ(extract.linkMatches, 60u) << "nothing after the pager: " << layout;
            EXPECT_EQ(extract.priceMatches, 60u - 60 / 7) << layout;
            // Tmall rows whose id has no "&" after it are skipped.
            const std::size_t rows = c.layout == PageLayout::NewTmall ? 60 - 60 / 9 : 60;
            ASSERT_EQ(extract.rows.size(), rows) << layout;
            // The first row's id is the prefix "77" followed by 0001, and its name and price must
            // equal what the simulator generates for that id.
            EXPECT_EQ(extract.rows[0].offerId, "770001") << layout;
            EXPECT_EQ(extract.rows[0].name, simulator::ProductName("770001")) << layout;
            EXPECT_EQ(extract.rows[0].price, simulator::ProductPrice("770001")) << layout;
            // Only the other three layouts are checked for a row address, built from spec.host.
            if (c.layout != PageLayout::NewTmall) {
                EXPECT_EQ(extract.rows[0].address, "http://127.0.0.1:1/offer/770001.html");
            }
        }
    }
}

// A browser for tests that loads pages over HTTP at once, following redirects, and shows the
// final address as its location.
class HttpBrowser : public HiddenBrowser {
public:
    void navigate(const std::string& address) override {
        location_ = address;
        document_.clear();
        // At most five hops; if a fifth answer is still a redirect, the loop ends with location_
        // at that target and document_ left empty.
        for (int redirects = 0; redirects < 5; ++redirects) {
            // The scheme is dropped by cutting after "//"; the host runs up to the first slash,
            // and a missing path becomes "/".
            const std::string rest = location_.substr(location_.find("//") + 2);
            const std::size_t slash = rest.find('/');
            httplib::Client client("http://" + rest.substr(0, slash));
            const httplib::Result result =
                client.Get(slash == std::string::npos ? "/" : rest.substr(slash));
            // A failed request leaves document_ empty, and location_ holds the address that
            // failed.
            if (!result)
                return;
            // A 3xx carrying Location replaces location_ and loops, so location() reports the
            // final address rather than the first.
            if (result->status / 100 == 3 && result->has_header("Location")) {
                location_ = result->get_header_value("Location");
                continue;
            }
            document_ = result->body;
            return;
        }
    }
    // The page is loaded before navigate returns, so these always report ready and busy() never
    // holds up the collector.
    bool documentComplete() override { return true; }
    bool busy() override { return false; }
    std::string location() override { return location_; }
    std::string serializedDocument() override { return document_; }

private:
    std::string location_;
    std::string document_;
};

struct SimulatorCollectTest : ::testing::Test {
    void start(simulator::MarketPagesOptions options = {}) {
        // The security server gets default pages and starts first; its url then goes into the
        // market's options and its host:port into server.securityHost.
        simulator::RegisterMarketPages(security.server());
        security.start();
        options.securityAddress = security.url("/query.htm?smApp=offerlist");
        simulator::RegisterMarketPages(market.server(), options);
        market.start();
        server.securityHost = security.hostPort();
        server.taobaoItemHost = "tmall-items.test";
    }

    void collect(CollectionMode mode, const std::string& address, HiddenBrowser* browser) {
        // Each call builds a new Collector, but list and log are fixture members, so rows and log
        // lines add up across calls in one test.
        Collector collector(list, {log, pages, nullptr, browser, nullptr}, server,
                            BrowserWait{1, 5, 3, 16});
        collector.addToList(mode, address);
    }

    LoopbackServer security;
    LoopbackServer market;
    settings::ServerSettings server;
    ProductList list;
    RecordingLog log;
    NetPageSource pages{5, 5};
};

TEST_F(SimulatorCollectTest, ShopAndCategoriesThroughTheBrowser) {
    start();
    HttpBrowser browser;
    collect(CollectionMode::Shop, market.url("/"), &browser);
    // The shop crawl's log must equal, line for line, what CrawlLogLines produces for these
    // arguments.
    EXPECT_EQ(log.lines, testing_support::CrawlLogLines("45", 3, {20, 40, 45}));
    collect(CollectionMode::List, market.url("/page/offerlist_104.htm"), &browser);
    // 45 rows from the shop plus 8 from the category page; row 45 (zero-based) is the first
    // category row, and its address uses taobaoItemHost from start().
    ASSERT_EQ(list.count(), 45u + 8);
    EXPECT_EQ(list.cell(45, 2), "http://tmall-items.test/item.htm?id=61040001");
}

TEST_F(SimulatorCollectTest, LockPageIsReportedEveryCycleAndAddsNothing) {
    start();
    HttpBrowser browser;
    collect(CollectionMode::List, market.url("/page/offerlist_lock.htm"), &browser);
    const std::string locked = "  线程：1  淘宝锁定，请换账号登陆或换IP或稍后再试！\r\n";
    // Each read of the lock page writes 15 identical lock lines.
    std::vector<std::string> expected(15, locked);
    std::vector<std::string> crawl = testing_support::CrawlLogLines("", 1, {0});
    // The first page is read for its counts, then again as page 1 of the crawl.
    expected.insert(expected.end(), crawl.begin(), crawl.begin() + 2);
    // The second read, as page 1 of the crawl, again writes 15 lock lines, and they come before
    // the crawl's closing lines.
    expected.insert(expected.end(), 15, locked);
    expected.insert(expected.end(), crawl.begin() + 2, crawl.end());
    EXPECT_EQ(log.lines, expected);
    EXPECT_EQ(list.count(), 0u);
}

TEST_F(SimulatorCollectTest, WithoutBrowserPagesComeFromTheDirectFetch) {
    // A shop that claims more pages than it has: every page is fetched, the empty ones add
    // nothing. (Each fetch is a connection of its own, so the count is kept small here; the
    // crawl of 99999 pages is shown on page texts.)
    simulator::MarketPagesOptions options;
    options.shopProducts = 30; // two pages of 20
    options.shopPageCountText = "300";
    start(options);
    collect(CollectionMode::Shop, market.url("/"), nullptr);
    EXPECT_EQ(list.count(), 30u);
    // 2 opening lines, 2 lines for each of the 300 claimed pages and 1 closing line, 603 in all.
    ASSERT_EQ(log.lines.size(), 2u + 2 * 300 + 1);
    EXPECT_EQ(log.lines[1], "  宝贝页码从第 1 页到第  300  页下载，总页码数是 300 页！\r\n");
    // Index 5 is the second line of page 2, reporting the running total of 30 after both real
    // pages.
    EXPECT_EQ(log.lines[5], "  线程：1  读取成功，成功提取了：  30  个宝贝\r\n");
    EXPECT_EQ(log.lines.back(), "  宝贝下载完成 【共提取了：  30  个宝贝】\r\n");
}

} // namespace
} // namespace collect
