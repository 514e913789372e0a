#include "simulator/RoundTripRelay.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <list>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace simulator {
namespace {

using Clock = std::chrono::steady_clock;

void CloseFd(int& fd) {
    if (fd >= 0)
        close(fd);
    fd = -1;
}

void Configure(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

int ConnectLoopback(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    Configure(fd);
    return fd;
}

// Bytes read on one side, to be written on the other once they are due; an empty piece with
// `end` set passes the end of the stream on.
struct Piece {
    Clock::time_point due;
    std::string bytes;
    bool end = false;
};

// One way of a relayed connection.
struct Way {
    std::deque<Piece> pieces;
    std::size_t written = 0; // bytes of the first piece already written
    bool readEnded = false;  // the sending side ended its stream
    bool passedEnd = false;  // the end was passed on to the receiving side

    bool hasDue(Clock::time_point now) const {
        return !pieces.empty() && pieces.front().due <= now;
    }
};

} // namespace

struct RoundTripRelay::Link {
    int client = -1;
    int server = -1; // connected when the first bytes are due to go on
    Clock::time_point opened;
    Way up;   // client to server
    Way down; // server to client
    bool failed = false;

    bool finished() const { return failed || (up.passedEnd && down.passedEnd); }
};

namespace {

// The line all answers share: a piece may go once the line has carried the pieces before it.
struct Line {
    long long bitsPerSecond = 0; // 0: no limit
    Clock::time_point freeAt{};

    // When `bytes` read at `now` have crossed the line, before the half round trip.
    Clock::time_point carried(Clock::time_point now, std::size_t bytes) {
        if (bitsPerSecond <= 0)
            return now;
        const auto transmit = std::chrono::nanoseconds(static_cast<long long>(bytes) * 8 *
                                                       1000000000LL / bitsPerSecond);
        freeAt = std::max(freeAt, now) + transmit;
        return freeAt;
    }
};

// The size of the pieces a limited line carries, so that connections take turns on it.
constexpr std::size_t kLinePiece = 1460;

// Reads what `from` has and queues it, each piece due a half round trip after the line carried
// it (with no line: at `now`); false when the connection broke.
bool ReadInto(int from, Way& way, Clock::time_point now, Clock::duration halfTrip,
              Line* line = nullptr) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = recv(from, buffer, sizeof buffer, 0);
        if (n > 0) {
            const std::size_t size = static_cast<std::size_t>(n);
            const std::size_t step = line != nullptr && line->bitsPerSecond > 0 ? kLinePiece : size;
            for (std::size_t at = 0; at < size; at += step) {
                const std::size_t length = std::min(step, size - at);
                const Clock::time_point due =
                    (line != nullptr ? line->carried(now, length) : now) + halfTrip;
                way.pieces.push_back({due, std::string(buffer + at, length), false});
            }
            continue;
        }
        const Clock::time_point due = now + halfTrip;
        if (n == 0) {
            way.pieces.push_back({due, {}, true});
            way.readEnded = true;
            return true;
        }
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    }
}

// Writes the pieces that are due to `to`; false when the connection broke.
bool WriteDue(int to, Way& way, Clock::time_point now) {
    while (way.hasDue(now)) {
        Piece& piece = way.pieces.front();
        if (piece.end) {
            shutdown(to, SHUT_WR);
            way.passedEnd = true;
            way.pieces.pop_front();
            return true;
        }
        const ssize_t n = send(to, piece.bytes.data() + way.written,
                               piece.bytes.size() - way.written, MSG_NOSIGNAL);
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        way.written += static_cast<std::size_t>(n);
        if (way.written < piece.bytes.size())
            return true; // the rest when the socket can take it
        way.pieces.pop_front();
        way.written = 0;
    }
    return true;
}

} // namespace

RoundTripRelay::RoundTripRelay(RelayOptions options) : options_(options) {}

RoundTripRelay::~RoundTripRelay() {
    stop();
}

bool RoundTripRelay::start() {
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0)
        return false;
    int on = 1;
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(options_.port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listenFd_, 128) != 0 ||
        getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        pipe2(wakeFds_, O_CLOEXEC | O_NONBLOCK) != 0) {
        close(listenFd_);
        listenFd_ = -1;
        return false;
    }
    fcntl(listenFd_, F_SETFL, fcntl(listenFd_, F_GETFL) | O_NONBLOCK);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { run(); });
    return true;
}

void RoundTripRelay::stop() {
    if (thread_.joinable()) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t ignored = write(wakeFds_[1], &byte, 1);
        thread_.join();
    }
    CloseFd(listenFd_);
    CloseFd(wakeFds_[0]);
    CloseFd(wakeFds_[1]);
}

void RoundTripRelay::run() {
    const Clock::duration roundTrip = options_.roundTrip;
    const Clock::duration halfTrip = roundTrip / 2;
    std::list<Link> links;
    Line down{options_.downBitsPerSecond, {}};

    for (;;) {
        Clock::time_point now = Clock::now();
        // What to wait for: new connections, readable sides, writable sides with due bytes,
        // and the time the next piece falls due.
        std::vector<pollfd> fds{{wakeFds_[0], POLLIN, 0}, {listenFd_, POLLIN, 0}};
        std::vector<Link*> order;
        std::optional<Clock::time_point> nextDue;
        auto noteDue = [&](const Way& way) {
            if (!way.pieces.empty() && way.pieces.front().due > now &&
                (!nextDue || way.pieces.front().due < *nextDue))
                nextDue = way.pieces.front().due;
        };
        for (Link& link : links) {
            short clientEvents = link.up.readEnded ? 0 : POLLIN;
            if (link.down.hasDue(now))
                clientEvents |= POLLOUT;
            // A side with nothing to wait for is left out: its hang-up would wake the poll
            // again and again.
            fds.push_back({clientEvents != 0 ? link.client : -1, clientEvents, 0});
            short serverEvents = 0;
            if (link.server >= 0) {
                serverEvents = link.down.readEnded ? 0 : POLLIN;
                if (link.up.hasDue(now))
                    serverEvents |= POLLOUT;
            }
            fds.push_back({serverEvents != 0 ? link.server : -1, serverEvents, 0});
            // A piece due now on a side not yet connected is handled below without waiting.
            if (link.server < 0 && link.up.hasDue(now))
                nextDue = now;
            noteDue(link.up);
            noteDue(link.down);
            order.push_back(&link);
        }
        timespec wait{};
        timespec* timeout = nullptr;
        if (nextDue) {
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::max(*nextDue - now, Clock::duration::zero()));
            wait.tv_sec = static_cast<time_t>(ns.count() / 1000000000);
            wait.tv_nsec = static_cast<long>(ns.count() % 1000000000);
            timeout = &wait;
        }
        if (ppoll(fds.data(), fds.size(), timeout, nullptr) < 0 && errno != EINTR)
            break;
        if (fds[0].revents != 0)
            break; // stop
        now = Clock::now();

        if (fds[1].revents & POLLIN) {
            for (int client; (client = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
                Configure(client);
                Link& link = links.emplace_back();
                link.client = client;
                link.opened = now;
                ++accepted_;
                const int open = ++open_;
                for (int most = mostOpen_.load(); open > most;)
                    mostOpen_.compare_exchange_weak(most, open);
            }
        }

        for (std::size_t i = 0; i < order.size(); ++i) {
            Link& link = *order[i];
            const short clientEvents = fds[2 + 2 * i].revents;
            const short serverEvents = fds[3 + 2 * i].revents;
            // The first bytes of a connection wait for its handshake's round trip.
            const Clock::time_point upFrom = std::max(now, link.opened + roundTrip);
            if ((clientEvents & (POLLIN | POLLHUP | POLLERR)) && !link.up.readEnded &&
                !ReadInto(link.client, link.up, upFrom, halfTrip))
                link.failed = true;
            if (link.server >= 0 && (serverEvents & (POLLIN | POLLHUP | POLLERR)) &&
                !link.down.readEnded && !ReadInto(link.server, link.down, now, halfTrip, &down))
                link.failed = true;
            if (link.failed)
                continue;
            if (link.server < 0 && link.up.hasDue(now)) {
                if (link.up.pieces.front().end) {
                    link.failed = true; // closed before it said anything
                    continue;
                }
                link.server = ConnectLoopback(options_.serverPort);
                if (link.server < 0) {
                    link.failed = true;
                    continue;
                }
            }
            if ((link.server >= 0 && !WriteDue(link.server, link.up, now)) ||
                !WriteDue(link.client, link.down, now))
                link.failed = true;
        }

        for (auto it = links.begin(); it != links.end();) {
            if (!it->finished()) {
                ++it;
                continue;
            }
            CloseFd(it->client);
            CloseFd(it->server);
            --open_;
            it = links.erase(it);
        }
    }

    for (Link& link : links) {
        CloseFd(link.client);
        CloseFd(link.server);
        --open_;
    }
}

} // namespace simulator
