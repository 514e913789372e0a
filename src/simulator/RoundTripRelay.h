#pragma once
// A relay in front of the simulator's servers that makes loopback cost round trips the way a
// line to the internet does. A new connection waits one round trip before its first bytes go on
// (the handshake), and every piece of data takes half a round trip each way, so a request on a
// new connection costs two round trips and one on a kept connection costs one; a TLS handshake
// costs its own round trips on top, since the relay carries the encrypted bytes as they are.
// With a speed set, the answers of every connection share one line of that speed. The relay
// counts the connections it accepted and the most open at once.
//
// One thread carries every connection, with timers instead of sleeps.

#include <atomic>
#include <chrono>
#include <thread>

namespace simulator {

struct RelayOptions {
    std::chrono::milliseconds roundTrip{0};
    int serverPort = 0; // the server on 127.0.0.1 that the relay stands in front of
    int port = 0;       // where the relay listens; 0: a port the system picks
    // The line's speed towards the clients, shared by every connection as one line is:
    // bytes leave one after the other at this rate. 0: as fast as loopback.
    long long downBitsPerSecond = 0;
};

class RoundTripRelay {
public:
    explicit RoundTripRelay(RelayOptions options);
    // Stops and joins the relay's thread; every connection is closed.
    ~RoundTripRelay();
    RoundTripRelay(const RoundTripRelay&) = delete;
    RoundTripRelay& operator=(const RoundTripRelay&) = delete;

    // Binds 127.0.0.1 and starts carrying connections. False when it cannot bind.
    bool start();
    void stop();
    int port() const { return port_; }

    int connectionsAccepted() const { return accepted_.load(); }
    int openConnections() const { return open_.load(); }
    int mostOpenAtOnce() const { return mostOpen_.load(); }

    struct Link; // one relayed connection

private:
    void run();

    const RelayOptions options_;
    int listenFd_ = -1;
    int wakeFds_[2] = {-1, -1};
    int port_ = 0;
    std::thread thread_;
    std::atomic<int> accepted_{0};
    std::atomic<int> open_{0};
    std::atomic<int> mostOpen_{0};
};

} // namespace simulator
