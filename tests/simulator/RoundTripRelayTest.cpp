// The simulator's round-trip relay: what passes through it arrives whole both ways, each
// connection it accepts is counted, a new connection pays its round trip before the request
// goes on, and TLS passes through it untouched.

#include "simulator/RoundTripRelay.h"

#include "net/ConnectionPool.h"
#include "net/Fetch.h"
#include "net/FetchThreads.h"
#include "net/TrustedCertificates.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"
#include "support/TestCertificate.h"

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;
using simulator::RelayOptions;
using simulator::RoundTripRelay;

namespace {

// Every GET answers with its own path; /big with three megabytes.
void AddRoutes(httplib::Server& server) {
    server.Get("/big", [](const httplib::Request&, httplib::Response& response) {
        std::string body(3 * 1024 * 1024, 'x');
        for (std::size_t i = 0; i < body.size(); i += 4096)
            body[i] = static_cast<char>('a' + (i / 4096) % 26);
        response.set_content(body, "application/octet-stream");
    });
    server.Get(R"(/pic/.*)", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content(request.path, "application/octet-stream");
    });
    server.set_keep_alive_max_count(1000);
}

std::string Address(const RoundTripRelay& relay, const std::string& scheme,
                    const std::string& path) {
    return scheme + "://127.0.0.1:" + std::to_string(relay.port()) + path;
}

double SecondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class RoundTripRelayTest : public ::testing::Test {
protected:
    void SetUp() override {
        AddRoutes(server.server());
        server.start();
    }
    void TearDown() override {
        // The pools' threads have closed their connections by then.
        EXPECT_TRUE(net::WaitForFetchThreads(5s));
    }

    testing_support::LoopbackServer server;
};

} // namespace

TEST_F(RoundTripRelayTest, CarriesEverythingWholeAndCountsTheConnections) {
    RoundTripRelay relay(RelayOptions{0ms, server.port(), 0});
    ASSERT_TRUE(relay.start());
    {
        auto pool = net::ConnectionPool::Create();
        for (const char* name : {"/pic/a.jpg", "/pic/b.jpg", "/pic/c.jpg"})
            EXPECT_EQ(net::DownloadBytes(Address(relay, "http", name), 5, nullptr, pool), name);
        std::string big = net::DownloadBytes(Address(relay, "http", "/big"), 5, nullptr, pool);
        ASSERT_EQ(big.size(), 3u * 1024 * 1024);
        EXPECT_EQ(big[4096 * 27], 'b');
        EXPECT_EQ(relay.connectionsAccepted(), 1);
    }
    // Without a pool, a connection per request; each is closed when its request is done.
    EXPECT_EQ(net::DownloadBytes(Address(relay, "http", "/pic/d.jpg"), 5), "/pic/d.jpg");
    EXPECT_EQ(net::TimedFetch(Address(relay, "http", "/pic/e.jpg"), 5), "/pic/e.jpg");
    EXPECT_EQ(relay.connectionsAccepted(), 3);
}

TEST_F(RoundTripRelayTest, ANewConnectionPaysItsRoundTripBeforeTheRequest) {
    constexpr auto kRoundTrip = 100ms;
    RoundTripRelay relay(RelayOptions{kRoundTrip, server.port(), 0});
    ASSERT_TRUE(relay.start());
    auto pool = net::ConnectionPool::Create();
    const std::string address = Address(relay, "http", "/pic/a.jpg");
    // Lower bounds only: a slow machine can only add to them.
    const double first = SecondsOf([&] { net::DownloadBytes(address, 5, nullptr, pool); });
    EXPECT_GE(first, 0.2); // the connection's round trip, then the request's and the answer's
    const double kept = SecondsOf([&] { net::DownloadBytes(address, 5, nullptr, pool); });
    EXPECT_GE(kept, 0.1);
    EXPECT_EQ(relay.connectionsAccepted(), 1);
}

TEST_F(RoundTripRelayTest, TlsPassesThroughAndItsConnectionIsKept) {
    testing_support::TempDir dir;
    const testing_support::TestCertificate certificate =
        testing_support::MakeTestCertificate(dir.path().string());
    ASSERT_FALSE(certificate.certificatePath.empty());
    httplib::SSLServer tlsServer(certificate.certificatePath.c_str(), certificate.keyPath.c_str());
    ASSERT_TRUE(tlsServer.is_valid());
    AddRoutes(tlsServer);
    const int tlsPort = tlsServer.bind_to_any_port("127.0.0.1");
    ASSERT_GT(tlsPort, 0);
    // Bound means listening: connections wait in its queue until the thread takes them.
    std::thread listening([&] { tlsServer.listen_after_bind(); });

    RoundTripRelay relay(RelayOptions{0ms, tlsPort, 0});
    ASSERT_TRUE(relay.start());
    const std::string address = Address(relay, "https", "/pic/secure.jpg");
    // A certificate nobody trusts gives no picture.
    EXPECT_EQ(net::DownloadBytes(address, 5), "");
    net::SetTrustedCertificateFile(certificate.certificatePath);
    {
        auto pool = net::ConnectionPool::Create();
        EXPECT_EQ(net::DownloadBytes(address, 5, nullptr, pool), "/pic/secure.jpg");
        EXPECT_EQ(net::DownloadBytes(address, 5, nullptr, pool), "/pic/secure.jpg");
    }
    net::SetTrustedCertificateFile("");
    // The refused one, then one kept connection for both pictures.
    EXPECT_EQ(relay.connectionsAccepted(), 2);

    relay.stop();
    tlsServer.stop();
    listening.join();
}
