// tallowmere-simulator: a local stand-in for the marketplace on 127.0.0.1. Prints the address
// it listens on and serves until it is stopped.

#include "simulator/MarketPages.h"

#include <cstdio>
#include <httplib.h>

int main() {
    httplib::Server server;
    simulator::RegisterMarketPages(server);
    const int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) {
        std::fputs("cannot bind a loopback port\n", stderr);
        return 1;
    }
    std::printf("http://127.0.0.1:%d\n", port);
    std::fflush(stdout);
    return server.listen_after_bind() ? 0 : 1;
}
