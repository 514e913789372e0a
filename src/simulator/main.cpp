// tallowmere-simulator: a local stand-in for the marketplace on 127.0.0.1. Prints the address
// it listens on, then serves until it is stopped.
//
//   tallowmere-simulator [--port N] [--latency-ms N] [--failing-key KEY]...
//                        [--failing-offer ID]... [--hanging-offer ID]... [--app KEY:SECRET]...
//                        [--acl-declined-key KEY]... [--unknown-key KEY]...
//                        [--bad-signature-key KEY]...
//                        [--rtt-ms N] [--rate-kbit N] [--picture-bytes N]
//                        [--tls --cert FILE --key FILE] [--request-log FILE]
//                        [--declined KEY:OPERATION]... [--tokens-optional] [--no-pushed-list]
//                        [--token-seconds N] [--refresh-token-seconds N] [--no-refresh-token]
//                        [--member LOGIN:PASSWORD]
//                        [--drift SEED [--drift-log FILE]]
//
// --app adds an app the gateway accepts (the secret is what follows the first ":"); the
// gateway refuses offer.get to the app of an --acl-declined-key, does not know an --unknown-key
// and refuses every signature of a --bad-signature-key.
// --rtt-ms puts a relay in front of everything it serves that costs round trips like a line to
// the internet (see RoundTripRelay.h); --rate-kbit gives that line a speed towards the program
// (kilobits per second, shared by every connection); --picture-bytes pads every picture to that
// size. --tls also serves https:// on a second address, printed
// on the second line, with the given certificate and key (PEM), and the answers name their main
// pictures by https:// there. --request-log appends every request it answers to FILE as a
// whole address, one a line. --drift changes the catalogue as the seed says (see Drift.h) and
// --drift-log writes what it changed to FILE.
// The JSON product operations (ProductInfoGateway.h) refuse an app each --declined operation
// ("product.get", "cross.productInfo", "cpsMedia.productInfo"; "offer.get" as
// --acl-declined-key); they need the member's access token unless --tokens-optional, and the
// distribution operation answers pushed products only unless --no-pushed-list. The member's
// authorisation (MemberAuthorisation.h) logs in LOGIN with PASSWORD and gives tokens that
// expire after the given seconds, without a refresh token with --no-refresh-token.

#include "simulator/Drift.h"
#include "simulator/LoginPages.h"
#include "simulator/MarketPages.h"
#include "simulator/Marketplace.h"
#include "simulator/MemberAuthorisation.h"
#include "simulator/ProductInfoGateway.h"
#include "simulator/RoundTripRelay.h"
#include "simulator/SecurityGate.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <httplib.h>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>

namespace {

struct Arguments {
    simulator::MarketplaceOptions marketplace;
    simulator::ProductInfoOptions productInfo;
    simulator::MemberAuthorisationOptions authorisation;
    int port = 0;
    int rttMs = -1;   // none: no relay
    int rateKbit = 0; // the relay's line speed; 0: none
    bool tls = false;
    std::string certificate;
    std::string key;
    std::string requestLog;
    std::string driftSeed; // empty: no drift
    std::string driftLog;
};

int Usage() {
    std::fputs("Usage: tallowmere-simulator [--port N] [--latency-ms N] [--failing-key KEY]...\n"
               "                            [--failing-offer ID]... [--hanging-offer ID]...\n"
               "                            [--app KEY:SECRET]... [--acl-declined-key KEY]...\n"
               "                            [--unknown-key KEY]... [--bad-signature-key KEY]...\n"
               "                            [--rtt-ms N] [--rate-kbit N] [--picture-bytes N]\n"
               "                            [--tls --cert FILE --key FILE]\n"
               "                            [--request-log FILE] [--declined KEY:OPERATION]...\n"
               "                            [--tokens-optional] [--no-pushed-list]\n"
               "                            [--token-seconds N] [--refresh-token-seconds N]\n"
               "                            [--no-refresh-token] [--member LOGIN:PASSWORD]\n"
               "                            [--drift SEED [--drift-log FILE]]\n",
               stderr);
    return 2;
}

bool Parse(int argc, char** argv, Arguments& arguments) {
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--tls") {
            arguments.tls = true;
            continue;
        }
        if (flag == "--tokens-optional" || flag == "--no-pushed-list" ||
            flag == "--no-refresh-token") {
            if (flag == "--tokens-optional")
                arguments.productInfo.tokenRequired = false;
            else if (flag == "--no-pushed-list")
                arguments.productInfo.pushedListRequired = false;
            else
                arguments.authorisation.withoutRefreshToken = true;
            continue;
        }
        if (i + 1 >= argc)
            return false;
        const std::string value = argv[++i];
        if (flag == "--port")
            arguments.port = std::atoi(value.c_str());
        else if (flag == "--latency-ms")
            arguments.marketplace.latencyMs = std::atoi(value.c_str());
        else if (flag == "--failing-key")
            arguments.marketplace.failingKeys.insert(value);
        else if (flag == "--failing-offer")
            arguments.marketplace.failingOffers.insert(value);
        else if (flag == "--hanging-offer")
            arguments.marketplace.hangingOffers.insert(value);
        else if (flag == "--acl-declined-key")
            arguments.marketplace.aclDeclinedKeys.insert(value);
        else if (flag == "--unknown-key")
            arguments.marketplace.unknownKeys.insert(value);
        else if (flag == "--bad-signature-key")
            arguments.marketplace.badSignatureKeys.insert(value);
        else if (flag == "--app" && value.find(':') != std::string::npos)
            arguments.marketplace.credentials.push_back(
                {value.substr(0, value.find(':')), value.substr(value.find(':') + 1)});
        else if (flag == "--declined" && value.find(':') != std::string::npos) {
            if (value.substr(value.find(':') + 1) == "offer.get")
                arguments.marketplace.aclDeclinedKeys.insert(value.substr(0, value.find(':')));
            else
                arguments.productInfo.declined.insert(value);
        } else if (flag == "--token-seconds")
            arguments.authorisation.accessTokenSeconds = std::max(1, std::atoi(value.c_str()));
        else if (flag == "--refresh-token-seconds")
            arguments.authorisation.refreshTokenSeconds = std::max(1, std::atoi(value.c_str()));
        else if (flag == "--member" && value.find(':') != std::string::npos) {
            arguments.authorisation.loginId = value.substr(0, value.find(':'));
            arguments.authorisation.password = value.substr(value.find(':') + 1);
        } else if (flag == "--rtt-ms")
            arguments.rttMs = std::max(0, std::atoi(value.c_str()));
        else if (flag == "--rate-kbit")
            arguments.rateKbit = std::max(0, std::atoi(value.c_str()));
        else if (flag == "--picture-bytes")
            arguments.marketplace.pictureBytes =
                static_cast<std::size_t>(std::max(0, std::atoi(value.c_str())));
        else if (flag == "--cert")
            arguments.certificate = value;
        else if (flag == "--key")
            arguments.key = value;
        else if (flag == "--request-log")
            arguments.requestLog = value;
        else if (flag == "--drift")
            arguments.driftSeed = value;
        else if (flag == "--drift-log")
            arguments.driftLog = value;
        else
            return false;
    }
    if (!arguments.driftSeed.empty() &&
        arguments.driftSeed.find_first_not_of("0123456789") != std::string::npos)
        return false;
    return !arguments.tls || (!arguments.certificate.empty() && !arguments.key.empty());
}

// Appends every answered request to a file as "scheme://host/target".
class RequestLog {
public:
    explicit RequestLog(const std::string& path)
        : file_(path.empty() ? nullptr : std::fopen(path.c_str(), "a")) {}
    ~RequestLog() {
        if (file_ != nullptr)
            std::fclose(file_);
    }
    bool failed(const std::string& path) const { return !path.empty() && file_ == nullptr; }
    void attach(httplib::Server& server, const std::string& scheme) {
        if (file_ == nullptr)
            return;
        server.set_logger(
            [this, scheme](const httplib::Request& request, const httplib::Response&) {
                std::lock_guard lock(mutex_);
                std::fprintf(file_, "%s://%s%s\n", scheme.c_str(),
                             request.get_header_value("Host").c_str(), request.target.c_str());
                std::fflush(file_);
            });
    }

private:
    std::FILE* file_;
    std::mutex mutex_;
};

// Settings that take effect when the server binds.
void Configure(httplib::Server& server) {
    // Enough threads that five workers, their picture downloads and page fetches never queue.
    server.new_task_queue = [] { return new httplib::ThreadPool(32); };
    // A kept connection carries as many requests as its client likes, and an answer's last
    // piece is not held back until the client has acknowledged the one before (which a kept
    // connection, no longer in its first exchanges, does only after a delay).
    server.set_keep_alive_max_count(100000);
    server.set_tcp_nodelay(true);
}

void Serve(httplib::Server& server, simulator::Marketplace& marketplace,
           simulator::MemberAuthorisation& authorisation, simulator::ProductInfoGateway& products) {
    marketplace.registerRoutes(server);
    authorisation.registerRoutes(server);
    products.registerRoutes(server);
    simulator::RegisterMarketPages(server);
    simulator::RegisterLoginPages(server);
    simulator::RegisterSecurityGate(server);
}

// SIGINT and SIGTERM are taken by a thread of their own (blocked everywhere else): it lets go
// of the answers that never come, whose handlers would otherwise keep the server's threads,
// and stops the servers. Nothing of that is safe inside a signal handler.
std::thread StopOnSignal(simulator::Marketplace& marketplace, httplib::Server& server,
                         httplib::Server* tlsServer, const std::atomic<bool>& listenEnded) {
    return std::thread([&marketplace, &server, tlsServer, &listenEnded] {
        sigset_t signals;
        sigemptyset(&signals);
        sigaddset(&signals, SIGINT);
        sigaddset(&signals, SIGTERM);
        sigaddset(&signals, SIGUSR1);
        int received = 0;
        sigwait(&signals, &received);
        // A stop before the server listens would be lost on it: a signal that came as soon as
        // the address was out waits until the server runs (or could not).
        while (received != SIGUSR1 && !server.is_running() && !listenEnded)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Stopped first, a server lets each connection go once its answer is out, instead of
        // waiting on it for the client's next request.
        server.stop();
        if (tlsServer != nullptr)
            tlsServer->stop();
        marketplace.releaseHangingAnswers();
    });
}

// A relay with the given round trip in front of the server on `serverPort`, listening on
// `port` (0: any); null when it cannot bind.
std::unique_ptr<simulator::RoundTripRelay> StartRelay(int rttMs, int rateKbit, int serverPort,
                                                      int port) {
    simulator::RelayOptions options;
    options.roundTrip = std::chrono::milliseconds(rttMs);
    options.downBitsPerSecond = static_cast<long long>(rateKbit) * 1000;
    options.serverPort = serverPort;
    options.port = port;
    auto relay = std::make_unique<simulator::RoundTripRelay>(options);
    return relay->start() ? std::move(relay) : nullptr;
}

} // namespace

int main(int argc, char** argv) {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    Arguments arguments;
    if (!Parse(argc, argv, arguments))
        return Usage();
    const bool relayed = arguments.rttMs >= 0;

    RequestLog requestLog(arguments.requestLog);
    if (requestLog.failed(arguments.requestLog)) {
        std::fprintf(stderr, "cannot open %s\n", arguments.requestLog.c_str());
        return 1;
    }
    if (!arguments.driftSeed.empty()) {
        arguments.marketplace.drift = std::make_shared<simulator::Drift>(
            std::strtoull(arguments.driftSeed.c_str(), nullptr, 10), arguments.driftLog);
        if (arguments.marketplace.drift->logFailed()) {
            std::fprintf(stderr, "cannot open %s\n", arguments.driftLog.c_str());
            return 1;
        }
    }
    httplib::Server server;
    std::unique_ptr<httplib::SSLServer> tlsServer;
    if (arguments.tls) {
        tlsServer = std::make_unique<httplib::SSLServer>(arguments.certificate.c_str(),
                                                         arguments.key.c_str());
        if (!tlsServer->is_valid()) {
            std::fputs("cannot read the certificate and key\n", stderr);
            return 1;
        }
    }

    Configure(server);
    if (tlsServer)
        Configure(*tlsServer);
    // Behind a relay the servers listen on ports of their own and the relay on the address.
    int port = relayed ? 0 : arguments.port;
    const bool bound = port > 0 ? server.bind_to_port("127.0.0.1", port)
                                : (port = server.bind_to_any_port("127.0.0.1")) > 0;
    int tlsPort = tlsServer ? tlsServer->bind_to_any_port("127.0.0.1") : 0;
    if (!bound || tlsPort < 0) {
        std::fputs("cannot bind a loopback port\n", stderr);
        return 1;
    }
    std::unique_ptr<simulator::RoundTripRelay> relay;
    std::unique_ptr<simulator::RoundTripRelay> tlsRelay;
    if (relayed) {
        relay = StartRelay(arguments.rttMs, arguments.rateKbit, port, arguments.port);
        if (tlsServer)
            tlsRelay = StartRelay(arguments.rttMs, arguments.rateKbit, tlsPort, 0);
        if (!relay || (tlsServer && !tlsRelay)) {
            std::fputs("cannot bind a loopback port\n", stderr);
            return 1;
        }
        port = relay->port();
        if (tlsRelay)
            tlsPort = tlsRelay->port();
    }

    // The main pictures come over https from a port of their own, as from port 443 of a
    // picture host; everything else stays on the plain address.
    if (tlsServer)
        arguments.marketplace.secureHost = "127.0.0.1:" + std::to_string(tlsPort);
    simulator::Marketplace marketplace(arguments.marketplace);
    simulator::MemberAuthorisation authorisation(arguments.marketplace.credentials,
                                                 arguments.authorisation);
    simulator::ProductInfoGateway products(arguments.marketplace, arguments.productInfo,
                                           &authorisation);
    Serve(server, marketplace, authorisation, products);
    requestLog.attach(server, "http");
    if (tlsServer) {
        Serve(*tlsServer, marketplace, authorisation, products);
        requestLog.attach(*tlsServer, "https");
    }
    std::printf("http://127.0.0.1:%d\n", port);
    if (tlsServer)
        std::printf("https://127.0.0.1:%d\n", tlsPort);
    std::fflush(stdout);

    std::atomic<bool> listenEnded{false};
    std::thread signalThread = StopOnSignal(marketplace, server, tlsServer.get(), listenEnded);
    std::thread tlsThread;
    if (tlsServer)
        tlsThread = std::thread([&tlsServer] { tlsServer->listen_after_bind(); });
    const bool ok = server.listen_after_bind();
    listenEnded = true;
    marketplace.releaseHangingAnswers();
    // Ends the signal thread when the server stopped for another reason.
    pthread_kill(signalThread.native_handle(), SIGUSR1);
    signalThread.join();
    if (tlsThread.joinable()) {
        tlsServer->stop();
        tlsThread.join();
    }
    // What was asked of it, for benchmarks that compare a run with its latency-bound ideal.
    std::fprintf(stderr, "gateway requests: %zu\npicture requests: %zu\n",
                 marketplace.gatewayRequests().size(), marketplace.pictureRequests().size());
    if (relay) {
        const int tlsConnections = tlsRelay ? tlsRelay->connectionsAccepted() : 0;
        std::fprintf(stderr, "connections: %d\nhttps connections: %d\n",
                     relay->connectionsAccepted() + tlsConnections, tlsConnections);
    }
    return ok ? 0 : 1;
}
