// Servers that hang, drip, reset or lie, broken addresses and a refusing proxy, met by each of
// the four fetches. The caller always regains control by its time-out (plus a margin for a
// loaded machine) and gets its empty result or, from PageFetch at a time-out, the
// time-out text; the fixture checks that every abandoned worker has ended.

#include "ExchangeTestSupport.h"
#include "RawPeer.h"
#include "net/Fetch.h"
#include "net/PageFetch.h"
#include "net/TimedFetch.h"
#include "net/XmlHttpFetch.h"
#include "support/LoopbackServer.h"

#include <memory>

using namespace net_testing;

namespace {

// The four fetch entry points that every fault is run against.
enum class Fetcher { Timed, Page, XmlHttp, Download };

// Supplies the fetch part of each generated test name. The final return is reached only for a
// value outside the enum.
const char* NameOf(Fetcher fetcher) {
    switch (fetcher) {
    case Fetcher::Timed:
        return "TimedFetch";
    case Fetcher::Page:
        return "PageFetch";
    case Fetcher::XmlHttp:
        return "XmlHttpFetch";
    case Fetcher::Download:
        return "DownloadBytes";
    }
    return "";
}

// Seconds a loaded machine (or a sanitizer build) may add to a time-out.
constexpr double kMargin = 3.0;

// timedOut is filled only for PageFetch. seconds is the wall time from just before the request is
// built until the fetch returns.
struct Outcome {
    std::string body;
    bool timedOut = false;
    double seconds = 0;
};

// The proxy is passed to every fetch except DownloadBytes. PageFetch gets an explicit GET method,
// and XmlHttpFetch receives its time-out inside the request rather than as an argument.
Outcome Fetch(Fetcher fetcher, const std::string& url, int timeoutSeconds,
              const std::string& proxy = "") {
    Stopwatch watch;
    Outcome outcome;
    switch (fetcher) {
    case Fetcher::Timed: {
        net::FetchRequest request;
        request.url = url;
        request.proxy = proxy;
        outcome.body = net::TimedFetch(request, timeoutSeconds).body;
        break;
    }
    case Fetcher::Page: {
        net::FetchRequest request;
        request.url = url;
        request.method = "GET";
        request.proxy = proxy;
        net::FetchResult result = net::PageFetch(request, nullptr, timeoutSeconds);
        outcome.body = std::move(result.body);
        outcome.timedOut = result.timedOut;
        break;
    }
    case Fetcher::XmlHttp: {
        net::XmlHttpRequest request;
        request.url = url;
        request.proxy = proxy;
        request.timeoutSeconds = timeoutSeconds;
        outcome.body = net::XmlHttpFetch(request);
        break;
    }
    case Fetcher::Download:
        outcome.body = net::DownloadBytes(url, timeoutSeconds);
        break;
    }
    outcome.seconds = watch.seconds();
    return outcome;
}

// The longest a fetch may keep its caller: the time-out, or for XmlHttpFetch the sum of its
// four phase time-outs.
double LongestWait(Fetcher fetcher, int timeoutSeconds) {
    // Worked with a 1-second time-out: XmlHttpFetch may take 4 + 3 = 7 seconds, and every other
    // fetch 1 + 3 = 4 seconds.
    return (fetcher == Fetcher::XmlHttp ? 4 * timeoutSeconds : timeoutSeconds) + kMargin;
}

std::string HeadersThenNothing() {
    // Promises 1000 body bytes and sends none, so the fetch can only wait.
    return "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n";
}

// A fault with hangs set must also last at least 90% of the time-out. For PageFetch it must
// additionally end with the time-out text.
struct Fault {
    const char* name;
    RawPeer::Handler handler;
    bool hangs; // the exchange can only end by the caller's time-out
};

std::vector<Fault> Faults() {
    return {
        {"NeverAnswers",
         [](PeerConnection& c) {
             // Reads the request, then keeps the socket open without writing anything.
             if (c.readRequest())
                 c.holdUntilClosed();
         },
         true},
        {"HeadersButNoBody",
         [](PeerConnection& c) {
             if (c.readRequest() && c.send(HeadersThenNothing()))
                 c.holdUntilClosed();
         },
         true},
        {"DripsOneByteASecond",
         [](PeerConnection& c) {
             if (!c.readRequest() || !c.send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n"))
                 return;
             // One byte a second of the 100 promised cannot finish within a 1-second time-out. The
             // loop ends once a send or pause fails, which happens after the client has gone.
             while (c.send("x") && c.pause(std::chrono::seconds(1))) {
             }
         },
         true},
        {"ResetsMidBody",
         [](PeerConnection& c) {
             if (!c.readRequest())
                 return;
             // Sends 5000 of the 100000 promised bytes, then resets. The fetch must return ""
             // rather than the partial body.
             c.send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(5000, 'x'));
             c.pause(std::chrono::milliseconds(100));
             c.reset();
         },
         false},
        {"RedirectsInALoop", Answer(Response("again", "Location: /loop\r\n", "302 Found")), false},
        {"SendsAMegabyteOfHeaders",
         [](PeerConnection& c) {
             if (!c.readRequest())
                 return;
             std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n";
             // About 1000 filler lines of roughly 1015 bytes each grow the head to at least one
             // mebibyte before the 2-byte body "ok". The fault does not hang, so the fetch must
             // give up with "" before its time-out.
             for (int i = 0; head.size() < (1 << 20); ++i)
                 head += "X-Filler-" + std::to_string(i) + ": " + std::string(1000, 'f') + "\r\n";
             if (c.send(head + "\r\nok"))
                 c.holdUntilClosed();
         },
         false},
    };
}

using FaultCase = std::tuple<int, Fetcher>;

// The parameter is an index into Faults() together with a fetcher. Faults() builds a fresh list on
// every call, so an index always names the same entry.
class FetchFaultsTest : public ExchangeTest, public ::testing::WithParamInterface<FaultCase> {};

} // namespace

TEST_P(FetchFaultsTest, CallerRegainsControlWithTheEmptyResult) {
    const Fault fault = Faults()[static_cast<std::size_t>(std::get<0>(GetParam()))];
    const Fetcher fetcher = std::get<1>(GetParam());
    const int timeoutSeconds = 1;
    RawPeer peer(fault.handler);

    // The requested path is /loop, the same path the redirect fault sends back in Location, so
    // that fault redirects to itself forever.
    Outcome outcome = Fetch(fetcher, peer.url("/loop"), timeoutSeconds);

    // The upper bound applies to every fault. The lower bound of 0.9 seconds, for a 1-second
    // time-out, applies only to faults that can end no other way.
    EXPECT_LT(outcome.seconds, LongestWait(fetcher, timeoutSeconds));
    if (fault.hangs) {
        EXPECT_GE(outcome.seconds, timeoutSeconds * 0.9);
    }
    // Only PageFetch facing a hanging fault reports a time-out. Every other combination must give
    // an empty body without one.
    if (fetcher == Fetcher::Page && fault.hangs) {
        EXPECT_TRUE(outcome.timedOut);
        EXPECT_EQ(outcome.body, net::PageFetchTimeoutText());
    } else {
        EXPECT_FALSE(outcome.timedOut);
        EXPECT_EQ(outcome.body, "") << outcome.body.size() << " bytes";
    }
    // At least one connection shows the failure came from the exchange and not from rejecting the
    // address.
    EXPECT_GE(peer.connections(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    EveryFetch, FetchFaultsTest,
    ::testing::Combine(::testing::Range(0, static_cast<int>(Faults().size())),
                       ::testing::Values(Fetcher::Timed, Fetcher::Page, Fetcher::XmlHttp,
                                         Fetcher::Download)),
    [](const ::testing::TestParamInfo<FaultCase>& info) {
        // Names such as "NeverAnswers_TimedFetch".
        return std::string(Faults()[static_cast<std::size_t>(std::get<0>(info.param))].name) + "_" +
               NameOf(std::get<1>(info.param));
    });

class BrokenAddressTest : public ExchangeTest, public ::testing::WithParamInterface<Fetcher> {};

// Port 99999 is above 65535, "abc" is not a number, and the other entries have an empty or spaced
// host. The zero connection count at the end proves that none of the six addresses was dialed.
TEST_P(BrokenAddressTest, FailsAtOnceWithoutReachingAnyone) {
    const Fetcher fetcher = GetParam();
    RawPeer peer(Answer(Response("should not be reached")));
    const std::string port = std::to_string(peer.port());
    const std::string addresses[] = {
        "http:///path",                              // no host
        "http://:" + port + "/",                     // no host, a port
        "http://127.0.0.1:99999/",                   // port out of range
        "http://127.0.0.1:abc/",                     // port not a number
        "http://127.0.0.1 :" + port + "/",           // space in the host
        "http://127.0.0.1@127.0.0.1 :" + port + "/", // odd host parts
    };
    for (const std::string& address : addresses) {
        Outcome outcome = Fetch(fetcher, address, 2);
        EXPECT_EQ(outcome.body, "") << address;
        EXPECT_FALSE(outcome.timedOut) << address;
        EXPECT_LT(outcome.seconds, LongestWait(fetcher, 2)) << address;
    }
    EXPECT_EQ(peer.connections(), 0);
}

TEST_P(BrokenAddressTest, RefusingProxy) {
    const Fetcher fetcher = GetParam();
    // Fetch passes no proxy to DownloadBytes, so this case would not test anything.
    if (fetcher == Fetcher::Download)
        GTEST_SKIP() << "picture downloads use no proxy";
    RawPeer target(Answer(Response("direct")));
    // The fetch must fail with an empty result through the proxy, and the zero count below shows
    // it never fell back to contacting the target directly.
    const std::string proxy = "127.0.0.1:" + std::to_string(ClosedPort());
    Outcome outcome = Fetch(fetcher, target.url("/x"), 2, proxy);
    EXPECT_EQ(outcome.body, "");
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_LT(outcome.seconds, LongestWait(fetcher, 2));
    EXPECT_EQ(target.connections(), 0); // never went around the proxy
}

INSTANTIATE_TEST_SUITE_P(EveryFetch, BrokenAddressTest,
                         ::testing::Values(Fetcher::Timed, Fetcher::Page, Fetcher::XmlHttp,
                                           Fetcher::Download),
                         [](const ::testing::TestParamInfo<Fetcher>& info) {
                             return std::string(NameOf(info.param));
                         });

class LargeBodyTest : public ExchangeTest, public ::testing::WithParamInterface<Fetcher> {};

// 200 MB streamed by the server in pieces; the fetch gives back every byte once.
TEST_P(LargeBodyTest, WholeBodyOfTwoHundredMegabytes) {
    // 200 << 20 is 209,715,200 bytes.
    constexpr std::size_t kSize = 200u << 20;
    testing_support::LoopbackServer server;
    server.server().Get("/big", [](const httplib::Request&, httplib::Response& response) {
        // One piece of the pattern, 251 bytes longer than any write, serves every offset.
        auto pattern = std::make_shared<std::string>((1 << 16) + 251, '\0');
        for (std::size_t i = 0; i < pattern->size(); ++i)
            (*pattern)[i] = static_cast<char>(i % 251);
        response.set_content_provider(
            kSize, "application/octet-stream",
            [pattern](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                // Each call writes at most 65536 bytes, beginning with the pattern byte that
                // matches the offset.
                return sink.write(pattern->data() + offset % 251,
                                  std::min<std::size_t>(length, 1 << 16));
            });
    });
    server.start();

    // The generous 60-second time-out leaves room for moving 200 MB.
    Outcome outcome = Fetch(GetParam(), server.url("/big"), 60);
    ASSERT_EQ(outcome.body.size(), kSize);
    // Checks four positions against position % 251. For example, the byte at 12345 must be 46,
    // since 12345 = 251 × 49 + 46.
    for (std::size_t at : {std::size_t(0), std::size_t(12345), kSize / 2 + 7, kSize - 1})
        EXPECT_EQ(static_cast<unsigned char>(outcome.body[at]), at % 251) << at;
}

INSTANTIATE_TEST_SUITE_P(EveryFetch, LargeBodyTest,
                         ::testing::Values(Fetcher::Timed, Fetcher::Page, Fetcher::XmlHttp,
                                           Fetcher::Download),
                         [](const ::testing::TestParamInfo<Fetcher>& info) {
                             return std::string(NameOf(info.param));
                         });
