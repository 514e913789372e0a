#include "net/ConnectionPool.h"

#include "net/CurlGlobal.h"
#include "net/CurlTransfer.h"
#include "net/FetchThreads.h"
#include "platform/SocketShutdown.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

namespace net {
namespace {

// Idle connections kept in all, over every host the run talks to.
constexpr long kKeptConnections = 4 * ConnectionPool::kHostConnections;

struct Entry {
    std::shared_ptr<CurlTransfer> transfer;
    std::function<void(CURLcode)> done;
};

} // namespace

struct ConnectionPool::Loop {
    Loop() : multi(curl_multi_init()) {
        if (multi == nullptr)
            return;
        curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, kHostConnections);
        curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, kKeptConnections);
    }
    ~Loop() {
        if (multi != nullptr)
            curl_multi_cleanup(multi);
    }

    // Any thread.
    void add(Entry entry) {
        {
            std::lock_guard lock(mutex);
            incoming.push_back(std::move(entry));
        }
        curl_multi_wakeup(multi);
    }
    void quit() {
        {
            std::lock_guard lock(mutex);
            quitting = true;
        }
        curl_multi_wakeup(multi);
    }

    // The pool's thread: runs the transfers until the pool is let go of and none is left.
    void run() {
        for (;;) {
            std::vector<Entry> arrived;
            bool leaving = false;
            {
                std::lock_guard lock(mutex);
                arrived.swap(incoming);
                leaving = quitting;
            }
            for (Entry& entry : arrived)
                begin(std::move(entry));
            if (leaving && active.empty() && waiting.empty())
                break;

            int running = 0;
            curl_multi_perform(multi, &running);
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
                if (message->msg == CURLMSG_DONE)
                    end(message->easy_handle, message->data.result);
            }
            // An aborted transfer leaves at once, whatever libcurl is waiting for, and so does
            // one still waiting for its turn.
            std::vector<CURL*> aborted;
            for (const auto& [easy, entry] : active) {
                if (leaving || entry.transfer->abortRequested())
                    aborted.push_back(easy);
            }
            for (CURL* easy : aborted)
                end(easy, CURLE_ABORTED_BY_CALLBACK);
            dropAbortedWaiting(leaving);
            if (!active.empty() || !leaving)
                curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
    }

    // A transfer joins libcurl only when its host has a connection for it, so that its
    // time-out runs from then on, never while it waits in a queue for its turn.
    void begin(Entry entry) {
        if (entry.transfer->abortRequested()) {
            entry.done(CURLE_ABORTED_BY_CALLBACK);
            return;
        }
        const std::string& host = entry.transfer->hostKey();
        if (inFlight[host] >= kHostConnections) {
            waiting[host].push_back(std::move(entry));
            return;
        }
        CURL* easy = entry.transfer->handle();
        if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
            entry.done(CURLE_FAILED_INIT);
            return;
        }
        ++inFlight[host];
        active.emplace(easy, std::move(entry));
    }

    void end(CURL* easy, CURLcode code) {
        auto it = active.find(easy);
        if (it == active.end())
            return;
        // An answer that may belong to another request leaves its connection unfit: it is
        // ended now, while it is idle and before libcurl hands it to anyone else.
        if (code == CURLE_OK && !it->second.transfer->answerPasses()) {
            curl_socket_t socket = CURL_SOCKET_BAD;
            if (curl_easy_getinfo(easy, CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK &&
                socket != CURL_SOCKET_BAD)
                platform::ShutDownSocket(static_cast<std::intptr_t>(socket));
        }
        curl_multi_remove_handle(multi, easy);
        Entry entry = std::move(it->second);
        active.erase(it);
        const std::string host = entry.transfer->hostKey();
        --inFlight[host];
        entry.done(code);
        // The transfer, and with it maybe the last owner of the pool, goes here.
        startWaiting(host);
    }

    // The next transfers waiting for `host`, as far as its connections allow.
    void startWaiting(const std::string& host) {
        auto queue = waiting.find(host);
        while (queue != waiting.end() && !queue->second.empty() &&
               inFlight[host] < kHostConnections) {
            Entry next = std::move(queue->second.front());
            queue->second.pop_front();
            begin(std::move(next));
        }
        if (queue != waiting.end() && queue->second.empty())
            waiting.erase(queue);
    }

    // Waiting transfers that were aborted (all of them when the pool is leaving) end at once.
    void dropAbortedWaiting(bool leaving) {
        std::vector<Entry> dropped;
        for (auto& [host, queue] : waiting) {
            for (auto it = queue.begin(); it != queue.end();) {
                if (leaving || it->transfer->abortRequested()) {
                    dropped.push_back(std::move(*it));
                    it = queue.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (Entry& entry : dropped)
            entry.done(CURLE_ABORTED_BY_CALLBACK);
    }

    CURLM* const multi;
    std::mutex mutex; // guards incoming and quitting
    std::vector<Entry> incoming;
    bool quitting = false;
    // The pool's thread only.
    std::map<CURL*, Entry> active;
    std::map<std::string, long> inFlight;             // transfers in libcurl, by host:port
    std::map<std::string, std::deque<Entry>> waiting; // for a connection, by host:port
};

std::shared_ptr<ConnectionPool> ConnectionPool::Create() {
    EnsureCurlReady();
    auto loop = std::make_shared<Loop>();
    if (loop->multi == nullptr)
        return nullptr;
    if (!StartNetworkThread([loop] { loop->run(); }))
        return nullptr;
    return std::shared_ptr<ConnectionPool>(new ConnectionPool(std::move(loop)));
}

ConnectionPool::~ConnectionPool() {
    // Never waits: the thread closes the connections and ends on its own.
    loop_->quit();
}

CURLcode ConnectionPool::perform(CurlTransfer& transfer) {
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
    CURLcode result = CURLE_OK;
    // The caller keeps the transfer until it has ended: the pool only borrows it.
    start(std::shared_ptr<CurlTransfer>(std::shared_ptr<void>(), &transfer), [&](CURLcode code) {
        std::lock_guard lock(mutex);
        result = code;
        finished = true;
        ended.notify_one();
    });
    std::unique_lock lock(mutex);
    ended.wait(lock, [&] { return finished; });
    return result;
}

void ConnectionPool::start(std::shared_ptr<CurlTransfer> transfer,
                           std::function<void(CURLcode)> done) {
    loop_->add(Entry{std::move(transfer), std::move(done)});
}

void ConnectionPool::wake() {
    curl_multi_wakeup(loop_->multi);
}

} // namespace net
