// Kept-alive connections: the timed fetches and picture downloads of a pool share their
// connections and keep every promise of a fetch of their own (the same request on the wire, the
// cookie store, the time-out); a kept connection that the peer closed costs one retry and no
// failure; no host ever sees more than eight connections; an abort ends every download in
// flight at once.

#include "net/ConnectionPool.h"
#include "ExchangeTestSupport.h"
#include "RawPeer.h"
#include "net/Cancellation.h"
#include "net/DownloadBatch.h"
#include "net/Fetch.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

using namespace net_testing;
using namespace std::chrono_literals;

namespace {

// An answer that leaves the connection open for the next request.
std::string KeptAnswer(std::string_view body, std::string_view extraLines = "") {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
           std::string(extraLines) + "\r\n" + std::string(body);
}

// The target of a request ("/pic/a.jpg").
std::string TargetOf(const std::string& request) {
    const std::size_t start = request.find(' ') + 1;
    return request.substr(start, request.find(' ', start) - start);
}

// Answers every request of the connection with its own target, keeping the connection.
void EchoTargets(PeerConnection& connection) {
    std::string request;
    while (connection.readRequest(&request))
        connection.send(KeptAnswer(TargetOf(request)));
}

std::shared_ptr<net::ConnectionPool> MakePool() {
    auto pool = net::ConnectionPool::Create();
    EXPECT_NE(pool, nullptr);
    return pool;
}

class ConnectionPoolTest : public ExchangeTest {};

} // namespace

TEST_F(ConnectionPoolTest, RequestsAndPicturesShareOneKeptConnection) {
    RawPeer peer(EchoTargets);
    auto pool = MakePool();
    EXPECT_EQ(net::TimedFetch(peer.url("/api?1"), 5, nullptr, pool), "/api?1");
    EXPECT_EQ(net::DownloadBytes(peer.url("/pic/a.jpg"), 5, nullptr, pool), "/pic/a.jpg");
    EXPECT_EQ(net::TimedFetch(peer.url("/api?2"), 5, nullptr, pool), "/api?2");
    EXPECT_EQ(net::DownloadBytes(peer.url("/pic/b.jpg"), 5, nullptr, pool), "/pic/b.jpg");
    EXPECT_EQ(peer.connections(), 1);

    // Without a pool each exchange opens a connection of its own, as before.
    EXPECT_EQ(net::DownloadBytes(peer.url("/pic/c.jpg"), 5), "/pic/c.jpg");
    EXPECT_EQ(net::TimedFetch(peer.url("/api?3"), 5), "/api?3");
    EXPECT_EQ(peer.connections(), 3);
}

TEST_F(ConnectionPoolTest, KeptConnectionsKeepEveryPromiseOfTheFetches) {
    RawPeer peer([](PeerConnection& connection) {
        std::string request;
        while (connection.readRequest(&request)) {
            const std::string target = TargetOf(request);
            if (target == "/never") {
                connection.holdUntilClosed(); // the answer never comes
                return;
            }
            connection.send(target == "/set" ? KeptAnswer("set", "Set-Cookie: sid=kept; path=/\r\n")
                                             : KeptAnswer("ok"));
        }
    });
    auto pool = MakePool();

    // The same request goes on the wire, with or without the pool.
    EXPECT_EQ(net::TimedFetch(peer.url("/same?x=1"), 5), "ok");
    EXPECT_EQ(net::TimedFetch(peer.url("/same?x=1"), 5, nullptr, pool), "ok");
    EXPECT_EQ(net::DownloadBytes(peer.url("/same?x=1"), 5), "ok");
    EXPECT_EQ(net::DownloadBytes(peer.url("/same?x=1"), 5, nullptr, pool), "ok");
    std::vector<std::string> requests = peer.requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0], requests[1]);
    EXPECT_EQ(requests[2], requests[3]);

    // A cookie an answer set over the pool goes with the next request over the pool.
    EXPECT_EQ(net::DownloadBytes(peer.url("/set"), 5, nullptr, pool), "set");
    EXPECT_EQ(net::TimedFetch(peer.url("/echo"), 5, nullptr, pool), "ok");
    requests = peer.requests();
    EXPECT_NE(requests.back().find("\r\nCookie: sid=kept\r\n"), std::string::npos)
        << requests.back();

    // A time-out gives up the request; the pool goes on over another connection.
    EXPECT_EQ(net::TimedFetch(peer.url("/never"), 1, nullptr, pool), "");
    EXPECT_EQ(net::DownloadBytes(peer.url("/never"), 1, nullptr, pool), "");
    EXPECT_EQ(net::DownloadBytes(peer.url("/after"), 5, nullptr, pool), "ok");
}

TEST_F(ConnectionPoolTest, APeerThatClosedAKeptConnectionCostsOneRetryAndNoFailure) {
    struct Case {
        const char* name;
        bool readsTheNextRequest; // closes on the next request, or right after its answer
        int requestsSeen;
    } cases[] = {
        {"closed on the next request", true, 3},
        {"closed after its answer", false, 2},
    };
    for (const Case& c : cases) {
        std::atomic<int> accepted{0};
        RawPeer peer([&](PeerConnection& connection) {
            if (accepted.fetch_add(1) > 0)
                return EchoTargets(connection);
            std::string request;
            if (!connection.readRequest(&request))
                return;
            connection.send(KeptAnswer(TargetOf(request))); // says nothing of closing
            if (c.readsTheNextRequest)
                connection.readRequest();
            connection.close();
        });
        auto pool = MakePool();
        EXPECT_EQ(net::DownloadBytes(peer.url("/pic/1.jpg"), 5, nullptr, pool), "/pic/1.jpg")
            << c.name;
        EXPECT_EQ(net::TimedFetch(peer.url("/api?2"), 5, nullptr, pool), "/api?2") << c.name;
        EXPECT_EQ(net::DownloadBytes(peer.url("/pic/3.jpg"), 5, nullptr, pool), "/pic/3.jpg")
            << c.name;
        EXPECT_EQ(peer.connections(), 2) << c.name;
        EXPECT_EQ(static_cast<int>(peer.requests().size()), c.requestsSeen + 1) << c.name;
    }
}

TEST_F(ConnectionPoolTest, NoHostSeesMoreThanEightConnections) {
    // Every answer waits until eight requests have arrived at once, so that downloads pile
    // up: twenty of them started together must still share eight connections.
    constexpr int kDownloads = 20;
    std::mutex mutex;
    std::condition_variable arrived;
    int waiting = 0;
    bool open = false;
    RawPeer peer([&](PeerConnection& connection) {
        std::string request;
        while (connection.readRequest(&request)) {
            {
                std::unique_lock lock(mutex);
                if (++waiting >= static_cast<int>(net::ConnectionPool::kHostConnections))
                    open = true;
                arrived.notify_all();
                // A bound, so that a pool that opens fewer connections fails instead of hanging.
                arrived.wait_for(lock, 10s, [&] { return open; });
            }
            connection.send(KeptAnswer(TargetOf(request)));
        }
    });
    auto pool = MakePool();
    net::DownloadBatch batch(pool, 30, nullptr);
    for (int i = 0; i < kDownloads; ++i)
        batch.start(static_cast<std::size_t>(i), peer.url("/pic/" + std::to_string(i) + ".jpg"));
    std::set<std::size_t> tags;
    for (int i = 0; i < kDownloads; ++i) {
        const net::DownloadBatch::Download download = batch.next();
        EXPECT_EQ(download.bytes, "/pic/" + std::to_string(download.tag) + ".jpg");
        tags.insert(download.tag);
    }
    EXPECT_EQ(tags.size(), static_cast<std::size_t>(kDownloads));
    EXPECT_EQ(peer.connections(), net::ConnectionPool::kHostConnections);
}

// A download that waits for one of its host's connections is timed from when it gets one:
// nine downloads that each take 1.2 seconds, over eight connections, all arrive within a
// time-out of 2 seconds, though the ninth ends about 2.4 seconds after it was started.
TEST_F(ConnectionPoolTest, ADownloadWaitingForAConnectionIsTimedFromWhenItGetsOne) {
    RawPeer peer([](PeerConnection& connection) {
        std::string request;
        while (connection.readRequest(&request)) {
            if (!connection.pause(1200ms))
                return;
            connection.send(KeptAnswer(TargetOf(request)));
        }
    });
    auto pool = MakePool();
    net::DownloadBatch batch(pool, 2, nullptr);
    constexpr int kDownloads = net::ConnectionPool::kHostConnections + 1;
    for (int i = 0; i < kDownloads; ++i)
        batch.start(static_cast<std::size_t>(i), peer.url("/pic/" + std::to_string(i) + ".jpg"));
    for (int i = 0; i < kDownloads; ++i) {
        const net::DownloadBatch::Download download = batch.next();
        EXPECT_EQ(download.bytes, "/pic/" + std::to_string(download.tag) + ".jpg");
    }
}

TEST_F(ConnectionPoolTest, AnAbortEndsEveryDownloadInFlightAtOnce) {
    constexpr int kInFlight = 4;
    std::mutex mutex;
    std::condition_variable arrived;
    int requests = 0;
    RawPeer peer([&](PeerConnection& connection) {
        if (!connection.readRequest())
            return;
        {
            std::lock_guard lock(mutex);
            ++requests;
            arrived.notify_all();
        }
        connection.holdUntilClosed(); // no answer ever
    });
    auto pool = MakePool();
    net::Cancellation stop;
    net::DownloadBatch batch(pool, 60, &stop);
    for (int i = 0; i < kInFlight; ++i)
        batch.start(static_cast<std::size_t>(i), peer.url("/pic/" + std::to_string(i) + ".jpg"));
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(arrived.wait_for(lock, 10s, [&] { return requests == kInFlight; }));
    }

    const Stopwatch watch;
    stop.cancel();
    for (int i = 0; i < kInFlight; ++i)
        EXPECT_EQ(batch.next().bytes, "");
    // Nominally at once; the bound is far below the downloads' own time-out of a minute.
    EXPECT_LT(watch.seconds(), 5.0);
    // A download started after the stop does not go out at all.
    batch.start(99, peer.url("/pic/late.jpg"));
    EXPECT_EQ(batch.next().tag, 99u);
    EXPECT_EQ(peer.connections(), kInFlight);
}
