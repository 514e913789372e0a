#include "collect/Collector.h"

#include "CollectTestHost.h"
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
    void navigate(const std::string& address) override { navigated.push_back(address); }
    bool documentComplete() override { return cycle >= completeFrom; }
    bool busy() override { return cycle < idleFrom; }
    std::string location() override {
        ++cycle;
        return cycle <= lockedUntil ? "http://sec.example.test/query.htm?smApp=x" : "http://shop/";
    }
    std::string serializedDocument() override { return document; }

    int cycle = 0;
    int completeFrom = 0;
    int idleFrom = 0;
    int lockedUntil = 0;
    std::string document = "<HTML><BODY>loaded</BODY></HTML>";
    std::vector<std::string> navigated;
};

class CountingPump : public net::EventPump {
public:
    void processPendingEvents() override { ++calls; }
    void waitFor(std::chrono::milliseconds) override { ++waits; }
    int calls = 0;
    int waits = 0; // pauses that kept the window alive
};

struct BrowserPageFetchTest : ::testing::Test {
    Collector collector(HiddenBrowser* withBrowser) {
        settings::ServerSettings server;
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

const char* const kLocked = "  线程：1  淘宝锁定，请换账号登陆或换IP或稍后再试！\r\n";

TEST_F(BrowserPageFetchTest, WaitsInCyclesUntilLoadedAndIdle) {
    struct Case {
        const char* what;
        int completeFrom, idleFrom, lockedUntil;
        int cycles;      // waiting cycles
        int lockedLines; // lock-page lines logged
    };
    const std::vector<Case> cases = {
        {"loaded at once: at least three cycles", 0, 0, 0, 3, 0},
        {"loaded in the fifth cycle", 5, 0, 0, 5, 0},
        {"busy until the seventh", 0, 7, 0, 7, 0},
        {"never loaded: sixteen cycles", 100, 0, 0, 16, 0},
        {"lock page for four cycles", 0, 0, 4, 5, 4},
        {"lock page throughout: the line every cycle", 0, 0, 100, 16, 15},
    };
    for (const Case& c : cases) {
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
        EXPECT_TRUE(pages.listingRequests.empty()) << c.what;
    }
}

TEST_F(BrowserPageFetchTest, FallsBackToTheDirectFetchWhenTheBrowserYieldsNothing) {
    browser.document.clear();
    pages.pages["http://shop/x"] = "direct page";
    Collector fetching = collector(&browser);
    EXPECT_EQ(fetching.browserPageFetch("http://shop/x"), "direct page");
    EXPECT_EQ(browser.cycle, 3);
    EXPECT_EQ(pages.listingRequests, std::vector<std::string>{"http://shop/x"});
}

TEST_F(BrowserPageFetchTest, WithoutBrowserEveryPageIsFetchedDirectlyWithoutWaiting) {
    pages.pages["http://shop/x"] = "direct page";
    Collector fetching = collector(nullptr);
    EXPECT_EQ(fetching.browserPageFetch("http://shop/x"), "direct page");
    EXPECT_EQ(fetching.browserPageFetch("http://shop/missing"), "");
    EXPECT_EQ(pump.calls + pump.waits, 0);
    EXPECT_EQ(pages.listingRequests,
              (std::vector<std::string>{"http://shop/x", "http://shop/missing"}));
}

} // namespace
} // namespace collect
