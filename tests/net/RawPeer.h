#pragma once
// A raw TCP peer on 127.0.0.1 for the tests of the network layer: it records every request it
// reads, byte for byte, and answers the way its handler says, including the ways real servers
// misbehave (never answering, dripping, resetting the connection). Each connection runs the
// handler on a thread of its own; the destructor stops and joins them all.

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace net_testing {

class RawPeer;

class PeerConnection {
public:
    PeerConnection(RawPeer& peer, int fd) : peer_(peer), fd_(fd) {}

    // Reads one request: the head up to the blank line and as many body bytes as its
    // Content-Length says. Records it with the peer. False when the client closed first or the
    // peer is stopping.
    bool readRequest(std::string* request = nullptr);
    bool send(std::string_view bytes);
    // Closes with a reset (RST) instead of an orderly end.
    void reset();
    // Orderly close; also done when the handler returns.
    void close();
    // Waits until the client closes the connection or the peer stops.
    void holdUntilClosed();
    // Sleeps for `duration`; false when the peer started stopping meanwhile.
    bool pause(std::chrono::milliseconds duration);

private:
    RawPeer& peer_;
    int fd_;
    std::string pending_;
};

class RawPeer {
public:
    using Handler = std::function<void(PeerConnection&)>;

    explicit RawPeer(Handler handler);
    ~RawPeer();
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    int port() const { return port_; }
    std::string url(std::string_view path = "/") const;
    std::string hostPort() const;

    std::vector<std::string> requests() const;
    int connections() const { return connections_.load(); }
    bool stopping() const { return stopping_.load(); }

    void record(std::string request);

private:
    void acceptLoop();

    Handler handler_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::thread acceptThread_;
    mutable std::mutex mutex_;
    std::vector<std::thread> connectionThreads_;
    std::vector<std::string> requests_;
};

// A handler that answers every request on the connection with `response` and closes the
// connection when the response says "Connection: close".
RawPeer::Handler Answer(std::string response);

// "HTTP/1.1 200 OK" with Content-Length, Connection: close and the given extra header lines.
std::string Response(std::string_view body, std::string_view extraLines = "",
                     std::string_view status = "200 OK");

// The lines of a request head (up to the blank line), without their "\r\n".
std::vector<std::string> HeadLines(std::string_view request);
// The body after the blank line.
std::string BodyOf(std::string_view request);

// A port on 127.0.0.1 that nothing listens on.
int ClosedPort();

} // namespace net_testing
