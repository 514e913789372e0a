#pragma once
// The kept-alive connections of a package run: one libcurl multi handle, driven by a thread of
// its own, through which every transfer of the run's workers goes (their Open API requests and
// their pictures). Connections and DNS answers stay open between requests, so a request to a
// host seen before costs no new handshake. At most kHostConnections connections to one host are
// open at any time, idle ones included, and at most that many transfers to one host run at once:
// a transfer beyond that waits in the pool's queue and joins libcurl when one has ended, so its
// time-out counts from then on, never while it waits for its turn. A
// kept connection that the peer has closed meanwhile costs libcurl's retry on a new one: the
// transfer does not fail.
//
// A transfer joins the pool when its CurlTransfer is made with it (CurlTransfer(pool)); the
// transfer's perform() then runs it here. abort() works as without a pool, from any thread: the
// loop drops an aborted transfer at once. A transfer whose answer check refuses its answer
// costs its connection, which is ended before it can serve another transfer.
//
// The pool lives as long as its last owner: the run and every transfer made with it. Then its
// thread closes the connections and ends on its own; the thread is counted among the engine's
// threads, so a program that ends waits for it.

#include <curl/curl.h>

#include <functional>
#include <memory>

namespace net {

class CurlTransfer;

class ConnectionPool {
public:
    // The most connections to one host (host and port) that the pool keeps open at once.
    static constexpr long kHostConnections = 8;

    // A pool with its thread started; null when no thread could be started.
    static std::shared_ptr<ConnectionPool> Create();

    ~ConnectionPool();
    ConnectionPool(const ConnectionPool&) = delete;
    ConnectionPool& operator=(const ConnectionPool&) = delete;

    // Runs `transfer` (made with this pool) and returns when it has ended or was aborted.
    CURLcode perform(CurlTransfer& transfer);

    // Starts `transfer` (made with this pool) and returns at once. `done` is called once, on the
    // pool's thread, when the transfer has ended or was aborted; it must return quickly. The
    // pool holds `transfer` until then.
    void start(std::shared_ptr<CurlTransfer> transfer, std::function<void(CURLcode)> done);

    // Lets the pool's thread look at its transfers now (one of them was aborted).
    void wake();

    struct Loop; // the thread's side, shared with it

private:
    explicit ConnectionPool(std::shared_ptr<Loop> loop) : loop_(std::move(loop)) {}

    std::shared_ptr<Loop> loop_;
};

} // namespace net
