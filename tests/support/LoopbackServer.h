#pragma once
// An in-process HTTP server on 127.0.0.1 for tests: routes are registered on server() before
// start(), the port is picked by the system, and the destructor stops and joins the server.

#include <httplib.h>

#include <string>
#include <thread>

namespace testing_support {

class LoopbackServer {
public:
    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    httplib::Server& server() { return server_; }
    // Binds, starts the listening thread and waits until it accepts connections.
    void start();
    void stop();

    int port() const { return port_; }
    // "http://127.0.0.1:PORT" followed by `path`.
    std::string url(const std::string& path = "/") const;
    // "127.0.0.1:PORT"
    std::string hostPort() const;

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

} // namespace testing_support
