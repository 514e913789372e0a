#include "net/ConnectionPool.h"

#include "net/CurlGlobal.h"
#include "net/CurlTransfer.h"
#include "net/FetchThreads.h"

#include <condition_variable>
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
            if (leaving && active.empty())
                break;

            int running = 0;
            curl_multi_perform(multi, &running);
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
                if (message->msg == CURLMSG_DONE)
                    end(message->easy_handle, message->data.result);
            }
            // An aborted transfer leaves at once, whatever libcurl is waiting for.
            std::vector<CURL*> aborted;
            for (const auto& [easy, entry] : active) {
                if (leaving || entry.transfer->abortRequested())
                    aborted.push_back(easy);
            }
            for (CURL* easy : aborted)
                end(easy, CURLE_ABORTED_BY_CALLBACK);
            if (!active.empty() || !leaving)
                curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
    }

    void begin(Entry entry) {
        CURL* easy = entry.transfer->handle();
        if (entry.transfer->abortRequested()) {
            entry.done(CURLE_ABORTED_BY_CALLBACK);
            return;
        }
        if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
            entry.done(CURLE_FAILED_INIT);
            return;
        }
        active.emplace(easy, std::move(entry));
    }

    void end(CURL* easy, CURLcode code) {
        auto it = active.find(easy);
        if (it == active.end())
            return;
        curl_multi_remove_handle(multi, easy);
        Entry entry = std::move(it->second);
        active.erase(it);
        entry.done(code);
        // The transfer, and with it maybe the last owner of the pool, goes here.
    }

    CURLM* const multi;
    std::mutex mutex; // guards incoming and quitting
    std::vector<Entry> incoming;
    bool quitting = false;
    std::map<CURL*, Entry> active; // the pool's thread only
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
