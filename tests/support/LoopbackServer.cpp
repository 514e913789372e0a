/*
 * Runs an in-process HTTP server on a loopback port picked by the system, with a thread that
 * serves until stop.
 */
#include "support/LoopbackServer.h"

#include <chrono>
#include <stdexcept>

namespace testing_support {

LoopbackServer::LoopbackServer() = default;

LoopbackServer::~LoopbackServer() {
    stop();
}

void LoopbackServer::start() {
    // A port of zero or less means binding failed, and start throws instead of running a server
    // without a port.
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0)
        throw std::runtime_error("cannot bind a loopback port");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Waits at most five seconds for the listening thread. After that start returns quietly even
    // if the server is not running yet.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!server_.is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void LoopbackServer::stop() {
    // The joinable check makes a second stop, or a stop without a start, do nothing, which the
    // destructor relies on.
    if (thread_.joinable()) {
        server_.stop();
        thread_.join();
    }
}

std::string LoopbackServer::url(const std::string& path) const {
    return "http://" + hostPort() + path;
}

std::string LoopbackServer::hostPort() const {
    return "127.0.0.1:" + std::to_string(port_);
}

} // namespace testing_support
