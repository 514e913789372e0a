// The runners: time-out rules, abandoning a worker that overruns, the event pump, the address
// prefix of PageFetch, and five threads fetching at once.

#include "ExchangeTestSupport.h"
#include "RawPeer.h"
#include "net/Cancellation.h"
#include "net/CookieStore.h"
#include "net/Fetch.h"
#include "net/FetchThreads.h"
#include "net/PageFetch.h"
#include "net/TimedFetch.h"
#include "net/XmlHttpFetch.h"
#include "support/LoopbackServer.h"
#include "text/Gbk.h"

#include <atomic>
#include <functional>
#include <future>
#include <thread>

using namespace net_testing;
using namespace std::chrono_literals;
using namespace text::literals;

namespace {

// Tests the fetch runners against in-process peers whose handlers decide when, and whether, an
// answer is sent. They cover the time-out each runner derives from its argument, TimedFetch giving
// up on a slow answer while its worker ends on its own, and Cancellation stopping TimedFetch,
// PageFetch and DownloadBytes. They also cover PageFetch driving an EventPump while it waits, and
// five threads mixing all four runners. Workers that a fetch abandons are waited for with
// WaitForFetchThreads before a test looks at the cookie store or ends.
class FetchRunnerTest : public ExchangeTest {};

// Counts every call a fetch makes into its pump, whether to process events or to wait, so a test
// can see that the pump ran while the fetch was waiting. The counter is atomic, so reading it is
// well defined whichever thread made the calls.
class CountingPump : public net::EventPump {
public:
    void processPendingEvents() override { ++calls; }
    void waitFor(std::chrono::milliseconds) override { ++calls; }
    std::atomic<int> calls{0};
};

// Reads the request, waits `delay`, then answers.
RawPeer::Handler AnswerAfter(std::chrono::milliseconds delay, std::string response) {
    // Each step gives up when it fails or the peer is stopping, so a peer destroyed during the
    // delay never sends. Holding the connection afterwards leaves it to the client to close.
    return [delay, response](PeerConnection& connection) {
        if (connection.readRequest() && connection.pause(delay) && connection.send(response))
            connection.holdUntilClosed();
    };
}

} // namespace

// Zero and negative seconds fall back to the default for TimedFetch (90 s) and for the XmlHttp
// phase (15 s). PageFetch keeps them as zero and uses 60 s only when no value is given at all.
TEST(FetchTimeouts, DefaultsAndZero) {
    EXPECT_EQ(net::TimedFetchTimeout(0), 90s);
    EXPECT_EQ(net::TimedFetchTimeout(-3), 90s);
    EXPECT_EQ(net::TimedFetchTimeout(1), 1s);
    EXPECT_EQ(net::TimedFetchTimeout(300), 300s);
    EXPECT_EQ(net::PageFetchTimeout(std::nullopt), 60s);
    EXPECT_EQ(net::PageFetchTimeout(0), 0s);
    EXPECT_EQ(net::PageFetchTimeout(-1), 0s);
    EXPECT_EQ(net::PageFetchTimeout(5), 5s);
    EXPECT_EQ(net::XmlHttpPhaseTimeout(0), 15s);
    EXPECT_EQ(net::XmlHttpPhaseTimeout(-2), 15s);
    EXPECT_EQ(net::XmlHttpPhaseTimeout(2), 2s);
}

// The body PageFetch returns on time-out, compared byte for byte in its GBK encoding.
TEST(FetchTimeouts, PageTimeoutText) {
    EXPECT_EQ(
        net::PageFetchTimeoutText(),
        "超时返回，指定网站不能访问，或者你的网络出现问题，你可以把参数中的＂超时返回＂的值设置长一些。"_gbk);
}

TEST_F(FetchRunnerTest, AbandonedWorkerEndsOnItsOwnAndWritesNothing) {
    // The answer, with a cookie, would come a second after the caller gave up.
    RawPeer peer(AnswerAfter(1200ms, Response("late", "Set-Cookie: late=1; path=/\r\n")));
    net::FetchRequest request;
    request.url = peer.url("/slow");
    request.wantHeaders = true;
    request.wantCookies = true;
    Stopwatch watch;
    // Gives up at 200 ms, a second before the answer; nothing is returned even though headers and
    // cookies were asked for.
    const net::FetchResult result = net::TimedFetch(request, 200ms);
    EXPECT_GE(watch.seconds(), 0.19);
    EXPECT_FALSE(result.completed);
    EXPECT_TRUE(result.headers.empty());
    EXPECT_TRUE(result.cookies.empty());

    // The transfer was aborted, so the worker ends well before the answer would have come.
    EXPECT_TRUE(net::WaitForFetchThreads(900ms));
    EXPECT_EQ(net::LiveFetchThreads(), 0u);
    // Sleeps until 1.5 s after the start, past the 1.2 s at which the cookie would have come, so
    // an empty store shows the abandoned worker filed nothing.
    std::this_thread::sleep_until(std::chrono::steady_clock::now() +
                                  std::chrono::duration<double>(1.5 - watch.seconds()));
    EXPECT_TRUE(net::CookieStore::instance().list().empty());
}

TEST_F(FetchRunnerTest, ACancellationEndsEveryKindOfFetchAtOnce) {
    // A peer that never answers; each fetch would wait a minute. Another thread cancels once
    // the request has arrived, and the fetch gives up with nothing at once.
    std::atomic<int> requests{0};
    RawPeer silent([&requests](PeerConnection& connection) {
        if (connection.readRequest()) {
            ++requests;
            connection.holdUntilClosed();
        }
    });
    struct Kind {
        const char* name;
        std::function<std::string(net::Cancellation&)> fetch;
    };
    const std::string url = silent.url("/never");
    CountingPump pump;
    const std::vector<Kind> kinds = {
        {"TimedFetch", [&](net::Cancellation& c) { return net::TimedFetch(url, 60, &c); }},
        {"PageFetch",
         [&](net::Cancellation& c) {
             // PageFetch takes the address by non-const reference and may write it back, so a copy
             // keeps the shared url as it is.
             std::string address = url;
             return net::PageFetch(address, &pump, 60, &c);
         }},
        {"DownloadBytes", [&](net::Cancellation& c) { return net::DownloadBytes(url, 60, &c); }},
    };
    for (const Kind& kind : kinds) {
        net::Cancellation cancellation;
        const int before = requests.load();
        // The canceller waits until the peer has counted this kind's request, so the cancel lands
        // while the fetch is already waiting on the wire.
        std::thread canceller([&] {
            while (requests.load() == before)
                std::this_thread::sleep_for(5ms);
            cancellation.cancel();
        });
        EXPECT_EQ(kind.fetch(cancellation), "") << kind.name;
        canceller.join();
        // Cancelled before it starts, a fetch sends nothing.
        EXPECT_EQ(kind.fetch(cancellation), "") << kind.name;
        // One request per kind reached the peer: the second call, made with the token already
        // cancelled, never sent anything.
        EXPECT_EQ(requests.load(), before + 1) << kind.name;
    }
    EXPECT_TRUE(net::WaitForFetchThreads(2s));
}

TEST_F(FetchRunnerTest, PageFetchWithZeroTimesOutAtOnce) {
    RawPeer peer(Answer(Response("fast")));
    net::FetchRequest request;
    request.url = peer.url("/");
    request.method = "GET";
    Stopwatch watch;
    // No pump is given; a zero time-out makes PageFetch give up before it connects.
    net::FetchResult result = net::PageFetch(request, nullptr, 0);
    EXPECT_LT(watch.seconds(), 1.0);
    EXPECT_TRUE(result.timedOut);
    EXPECT_FALSE(result.completed);
    EXPECT_EQ(result.body, net::PageFetchTimeoutText());
    // Nothing is sent whose answer nobody would take.
    EXPECT_EQ(peer.connections(), 0);
}

TEST_F(FetchRunnerTest, PageFetchKeepsTheWindowAliveWhileItWaits) {
    RawPeer peer(AnswerAfter(500ms, Response("listing")));
    CountingPump pump;
    std::string url = peer.url("/list");
    // The answer takes 500 ms, so the fetch must call the pump more than five times while it
    // waits.
    EXPECT_EQ(net::PageFetch(url, &pump, 5), "listing");
    EXPECT_GT(pump.calls.load(), 5);

    // The pump runs up to the time-out too.
    RawPeer silent([](PeerConnection& connection) {
        if (connection.readRequest())
            connection.holdUntilClosed();
    });
    CountingPump waiting;
    std::string silentUrl = silent.url("/");
    // Against a peer that never answers, a 1 s time-out yields the time-out text, and the pump has
    // kept running until then.
    EXPECT_EQ(net::PageFetch(silentUrl, &waiting, 1), net::PageFetchTimeoutText());
    EXPECT_GT(waiting.calls.load(), 5);
}

TEST_F(FetchRunnerTest, PageFetchTakesAPageThatArrivedWhileADialogHeldTheWindow) {
    // The first events the fetch lets run open a modal dialog; the page is sent once it is
    // open, and the dialog stays open until the page has arrived and the time-out has passed.
    std::promise<void> opened;
    std::shared_future<void> dialogOpen = opened.get_future().share();
    // Acts like a modal dialog. The first call to processPendingEvents releases the peer's answer,
    // waits for every fetch worker to end, then sleeps until 1.1 s after construction, past the 1
    // s time-out. Later calls return at once, and waitFor does nothing.
    class DialogPump : public net::EventPump {
    public:
        explicit DialogPump(std::promise<void>& opened) : opened_(opened) {}
        void processPendingEvents() override {
            if (shown)
                return;
            shown = true;
            opened_.set_value();
            EXPECT_TRUE(net::WaitForFetchThreads(5s));
            std::this_thread::sleep_until(start + 1100ms);
        }
        void waitFor(std::chrono::milliseconds) override {}
        const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
        bool shown = false;

    private:
        std::promise<void>& opened_;
    } dialog(opened);
    // The peer answers only once the dialog is open, so the page arrives while the fetching thread
    // is held inside the pump.
    RawPeer peer([dialogOpen](PeerConnection& connection) {
        if (connection.readRequest() && dialogOpen.wait_for(5s) == std::future_status::ready &&
            connection.send(Response("listing")))
            connection.holdUntilClosed();
    });
    std::string url = peer.url("/list");
    // By the time the pump returns, the time-out has passed, yet the page that already arrived is
    // returned instead of the time-out text.
    EXPECT_EQ(net::PageFetch(url, &dialog, 1), "listing");
    EXPECT_TRUE(dialog.shown);
}

TEST_F(FetchRunnerTest, PageFetchOfABlankAddressDoesNothing) {
    // An empty or all-space address returns empty, leaves the caller's string unchanged and never
    // calls the pump.
    for (std::string url : {"", "   "}) {
        std::string original = url;
        CountingPump pump;
        EXPECT_EQ(net::PageFetch(url, &pump, 5), "");
        EXPECT_EQ(url, original);
        EXPECT_EQ(pump.calls.load(), 0);
    }
}

TEST_F(FetchRunnerTest, FiveThreadsFetchAtOnce) {
    testing_support::LoopbackServer server;
    // Each item echoes its id in the body and sets a cookie named after it, so the 60 fetches
    // leave 60 distinct cookies.
    server.server().Get("/item", [](const httplib::Request& request, httplib::Response& response) {
        response.set_header("Set-Cookie", "n" + request.get_param_value("i") + "=1; max-age=60");
        response.set_content("item " + request.get_param_value("i"), "text/plain");
    });
    server.start();
    RawPeer silent([](PeerConnection& connection) {
        if (connection.readRequest())
            connection.holdUntilClosed();
    });

    constexpr int kThreads = 5;
    constexpr int kEach = 12;
    std::atomic<int> right{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                std::string id = std::to_string(t * kEach + i);
                std::string url = server.url("/item?i=" + id);
                std::string body;
                // i % 4 rotates the four runners, so each runner serves 3 of the 12 fetches in
                // every thread.
                switch (i % 4) {
                case 0:
                    body = net::TimedFetch(url, 10);
                    break;
                case 1:
                    body = net::PageFetch(url, nullptr, 10);
                    break;
                case 2:
                    body = net::XmlHttpFetch(url, 10);
                    break;
                default:
                    body = net::DownloadBytes(url, 10);
                    break;
                }
                if (body == "item " + id)
                    ++right;
                // Lists the cookie store while other threads are fetching and filing cookies.
                net::CookieStore::instance().list();
            }
            // One exchange per thread that has to be abandoned.
            if (net::TimedFetch(silent.url("/"), 1).empty())
                ++right;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // 5 threads × (12 items + 1 abandoned exchange) = 65.
    EXPECT_EQ(right.load(), kThreads * (kEach + 1));
    // One cookie per item, 5 × 12 = 60; the silent peer sets none.
    EXPECT_EQ(net::CookieStore::instance().list().size(), std::size_t(kThreads * kEach));
}
