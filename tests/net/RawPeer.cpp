/*
 * Implements RawPeer, a test HTTP peer on a loopback socket that hands each accepted connection to
 * a caller's handler, with helpers to build responses and split recorded requests. The constructor
 * binds a free port and starts an accept thread. Each accepted connection gets its own thread,
 * which wraps the socket in a PeerConnection, runs the handler, then closes it. Reads, writes,
 * pauses and holds poll in 20 ms steps and check the peer's stopping flag each time, so the
 * destructor can set that flag and join every thread. Each whole request read is recorded on the
 * peer under its mutex.
 */
#include "RawPeer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace net_testing {
namespace {

// Bounds how long any wait runs before it checks again whether the peer is stopping.
constexpr int kPollMilliseconds = 20;

// Binding port 0 lets the kernel pick a free port, which is read back with getsockname and
// returned through port. Throws if socket, bind or listen fails; a socket that was opened is
// closed first.
int ListenOnLoopback(int& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("socket");
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 64) != 0) {
        ::close(fd);
        throw std::runtime_error("bind");
    }
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

// Matches the header name regardless of case. 15 is the length of "content-length:", and stoull
// skips the spaces before the value. A head without the line means no body, so 0.
std::size_t ContentLengthOf(std::string_view head) {
    for (const std::string& line : HeadLines(head)) {
        std::string lower;
        for (char c : line)
            lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (lower.rfind("content-length:", 0) == 0)
            return static_cast<std::size_t>(std::stoull(line.substr(15)));
    }
    return 0;
}

} // namespace

// Bytes past one request stay in pending_ for the next call, so requests sent back to back come
// out one at a time. The size wanted is the head, plus 4 for the blank line, plus Content-Length:
// a 120-byte head with Content-Length: 3 needs 127 bytes. Returns false if the peer stops, or the
// client closes or fails, before a whole request is in.
bool PeerConnection::readRequest(std::string* request) {
    std::size_t headEnd = std::string::npos;
    std::size_t wanted = 0;
    for (;;) {
        if (headEnd == std::string::npos) {
            headEnd = pending_.find("\r\n\r\n");
            if (headEnd != std::string::npos)
                wanted =
                    headEnd + 4 + ContentLengthOf(std::string_view(pending_).substr(0, headEnd));
        }
        if (headEnd != std::string::npos && pending_.size() >= wanted) {
            std::string whole = pending_.substr(0, wanted);
            pending_.erase(0, wanted);
            peer_.record(whole);
            if (request != nullptr)
                *request = std::move(whole);
            return true;
        }
        // Polling instead of a blocking recv lets the loop notice that the peer is stopping.
        pollfd event{fd_, POLLIN, 0};
        int ready = ::poll(&event, 1, kPollMilliseconds);
        if (peer_.stopping())
            return false;
        if (ready <= 0)
            continue;
        char buffer[65536];
        ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        pending_.append(buffer, static_cast<std::size_t>(n));
    }
}

// Loops until every byte is out, retrying partial sends and EINTR. MSG_NOSIGNAL turns a closed
// client into a false return rather than SIGPIPE.
bool PeerConnection::send(std::string_view bytes) {
    while (!bytes.empty()) {
        pollfd event{fd_, POLLOUT, 0};
        int ready = ::poll(&event, 1, kPollMilliseconds);
        if (peer_.stopping())
            return false;
        if (ready <= 0)
            continue;
        ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// A zero linger makes close send a reset instead of an orderly end. Setting fd_ to -1 makes later
// calls, and close(), do nothing.
void PeerConnection::reset() {
    if (fd_ < 0)
        return;
    linger hard{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::shutdown(fd_, SHUT_RD);
    ::close(fd_);
    fd_ = -1;
}

// SHUT_WR sends the end of stream before the descriptor is closed; a second call does nothing.
void PeerConnection::close() {
    if (fd_ < 0)
        return;
    ::shutdown(fd_, SHUT_WR);
    ::close(fd_);
    fd_ = -1;
}

// Keeps the connection open, reading and discarding input, until the client closes, recv fails or
// the peer stops.
void PeerConnection::holdUntilClosed() {
    while (fd_ >= 0 && !peer_.stopping()) {
        pollfd event{fd_, POLLIN, 0};
        if (::poll(&event, 1, kPollMilliseconds) > 0) {
            char buffer[4096];
            if (::recv(fd_, buffer, sizeof buffer, 0) <= 0)
                return;
        }
    }
}

// Sleeps in 20 ms steps so that stopping cuts the pause short. Returns true only if the pause ran
// out and the peer is still running, which lets handlers chain it with && before a send.
bool PeerConnection::pause(std::chrono::milliseconds duration) {
    auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end) {
        if (peer_.stopping())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMilliseconds));
    }
    return !peer_.stopping();
}

// The accept thread starts last, after the listening socket and port it reads have been set.
RawPeer::RawPeer(Handler handler) : handler_(std::move(handler)) {
    listenFd_ = ListenOnLoopback(port_);
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

// The flag stops the accept loop. Joining it first means no connection thread is added after the
// swap, and each connection thread sees the flag within one poll step.
RawPeer::~RawPeer() {
    stopping_.store(true);
    acceptThread_.join();
    ::close(listenFd_);
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        threads.swap(connectionThreads_);
    }
    for (std::thread& thread : threads)
        thread.join();
}

// Counts the connection as soon as it is accepted, so connections() includes connections on which
// no request is ever read.
void RawPeer::acceptLoop() {
    while (!stopping_.load()) {
        pollfd event{listenFd_, POLLIN, 0};
        if (::poll(&event, 1, kPollMilliseconds) <= 0)
            continue;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        connections_.fetch_add(1);
        std::lock_guard<std::mutex> guard(mutex_);
        // The socket is closed after the handler returns, unless the handler already closed or
        // reset it.
        connectionThreads_.emplace_back([this, fd] {
            PeerConnection connection(*this, fd);
            handler_(connection);
            connection.close();
        });
    }
}

std::string RawPeer::url(std::string_view path) const {
    return "http://" + hostPort() + std::string(path);
}

std::string RawPeer::hostPort() const {
    return "127.0.0.1:" + std::to_string(port_);
}

// Returns a copy taken under the lock, so connection threads can keep recording while the caller
// reads it.
std::vector<std::string> RawPeer::requests() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return requests_;
}

void RawPeer::record(std::string request) {
    std::lock_guard<std::mutex> guard(mutex_);
    requests_.push_back(std::move(request));
}

// Answers each request on the connection with the same response. When the response says
// Connection: close, it stops after the first and waits for the client to close.
RawPeer::Handler Answer(std::string response) {
    return [response](PeerConnection& connection) {
        while (connection.readRequest()) {
            if (!connection.send(response))
                return;
            if (response.find("Connection: close\r\n") != std::string::npos) {
                connection.holdUntilClosed();
                return;
            }
        }
    };
}

// Always adds a Content-Length matching the body and Connection: close. Each extra line must end
// in CRLF, since the lines go straight before the blank line.
std::string Response(std::string_view body, std::string_view extraLines, std::string_view status) {
    std::string response = "HTTP/1.1 " + std::string(status) + "\r\n";
    response += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    response += "Connection: close\r\n";
    response += extraLines;
    response += "\r\n";
    response += body;
    return response;
}

// The head is everything before the first blank line, or the whole text if there is none.
// Splitting "A\r\nB" gives {"A", "B"}, with the request line first.
std::vector<std::string> HeadLines(std::string_view request) {
    std::vector<std::string> lines;
    std::string_view head = request.substr(0, request.find("\r\n\r\n"));
    while (!head.empty()) {
        std::size_t end = head.find("\r\n");
        lines.emplace_back(head.substr(0, end));
        if (end == std::string_view::npos)
            break;
        head.remove_prefix(end + 2);
    }
    return lines;
}

// Everything after the first blank line, or empty when there is none.
std::string BodyOf(std::string_view request) {
    std::size_t end = request.find("\r\n\r\n");
    return end == std::string_view::npos ? std::string() : std::string(request.substr(end + 4));
}

// The port was just listened on and then released, so connecting to it is refused unless something
// else takes it meanwhile.
int ClosedPort() {
    int port = 0;
    int fd = ListenOnLoopback(port);
    ::close(fd);
    return port;
}

} // namespace net_testing
