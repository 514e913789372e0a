// tallowmere-simulator: a local stand-in for the marketplace on 127.0.0.1. Prints the address
// it listens on, then serves until it is stopped.
//
//   tallowmere-simulator [--port N] [--latency-ms N] [--failing-key KEY]...
//                        [--failing-offer ID]... [--hanging-offer ID]... [--app KEY:SECRET]...
//                        [--acl-declined-key KEY]... [--unknown-key KEY]...
//                        [--bad-signature-key KEY]...
//
// --app adds an app the gateway accepts (the secret is what follows the first ":"); the
// gateway refuses offer.get to the app of an --acl-declined-key, does not know an --unknown-key
// and refuses every signature of a --bad-signature-key.

#include "simulator/LoginPages.h"
#include "simulator/MarketPages.h"
#include "simulator/Marketplace.h"
#include "simulator/SecurityGate.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <httplib.h>
#include <pthread.h>
#include <string>
#include <thread>

namespace {

// SIGINT and SIGTERM are taken by a thread of their own (blocked everywhere else): it lets go
// of the answers that never come, whose handlers would otherwise keep the server's threads,
// and stops the server. Nothing of that is safe inside a signal handler.
std::thread StopOnSignal(simulator::Marketplace& marketplace, httplib::Server& server) {
    return std::thread([&marketplace, &server] {
        sigset_t signals;
        sigemptyset(&signals);
        sigaddset(&signals, SIGINT);
        sigaddset(&signals, SIGTERM);
        sigaddset(&signals, SIGUSR1);
        int received = 0;
        sigwait(&signals, &received);
        marketplace.releaseHangingAnswers();
        server.stop();
    });
}

int Usage() {
    std::fputs("Usage: tallowmere-simulator [--port N] [--latency-ms N] [--failing-key KEY]...\n"
               "                            [--failing-offer ID]... [--hanging-offer ID]...\n"
               "                            [--app KEY:SECRET]... [--acl-declined-key KEY]...\n"
               "                            [--unknown-key KEY]... [--bad-signature-key KEY]...\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    simulator::MarketplaceOptions options;
    int port = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (i + 1 >= argc)
            return Usage();
        const std::string value = argv[++i];
        if (flag == "--port")
            port = std::atoi(value.c_str());
        else if (flag == "--latency-ms")
            options.latencyMs = std::atoi(value.c_str());
        else if (flag == "--failing-key")
            options.failingKeys.insert(value);
        else if (flag == "--failing-offer")
            options.failingOffers.insert(value);
        else if (flag == "--hanging-offer")
            options.hangingOffers.insert(value);
        else if (flag == "--acl-declined-key")
            options.aclDeclinedKeys.insert(value);
        else if (flag == "--unknown-key")
            options.unknownKeys.insert(value);
        else if (flag == "--bad-signature-key")
            options.badSignatureKeys.insert(value);
        else if (flag == "--app" && value.find(':') != std::string::npos)
            options.credentials.push_back(
                {value.substr(0, value.find(':')), value.substr(value.find(':') + 1)});
        else
            return Usage();
    }

    httplib::Server server;
    simulator::Marketplace marketplace(options);
    marketplace.registerRoutes(server);
    simulator::RegisterMarketPages(server);
    simulator::RegisterLoginPages(server);
    simulator::RegisterSecurityGate(server);
    // Enough threads that five workers, their picture downloads and page fetches never queue.
    server.new_task_queue = [] { return new httplib::ThreadPool(32); };

    const bool bound = port > 0 ? server.bind_to_port("127.0.0.1", port)
                                : (port = server.bind_to_any_port("127.0.0.1")) > 0;
    if (!bound) {
        std::fputs("cannot bind a loopback port\n", stderr);
        return 1;
    }
    std::printf("http://127.0.0.1:%d\n", port);
    std::fflush(stdout);
    std::thread signalThread = StopOnSignal(marketplace, server);
    const bool ok = server.listen_after_bind();
    marketplace.releaseHangingAnswers();
    // Ends the signal thread when the server stopped for another reason.
    pthread_kill(signalThread.native_handle(), SIGUSR1);
    signalThread.join();
    // What was asked of it, for benchmarks that compare a run with its latency-bound ideal.
    std::fprintf(stderr, "gateway requests: %zu\npicture requests: %zu\n",
                 marketplace.gatewayRequests().size(), marketplace.pictureRequests().size());
    return ok ? 0 : 1;
}
