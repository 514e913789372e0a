#include "net/FetchThreads.h"

#include "app/EngineThreads.h"
#include "net/ExchangeFile.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace net {
namespace {

// How long a thread without work waits for the next exchange before it ends.
constexpr std::chrono::seconds kIdleLifetime(10);
constexpr std::chrono::microseconds kSpin(50);

struct Job {
    std::shared_ptr<ExchangeFile> file;
    RequestWorkerProcedure worker = nullptr;
};

class WorkerThreads {
public:
    bool start(Job job) {
        std::unique_lock<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
        queued_.fetch_add(1, std::memory_order_release);
        ++running_;
        // Every waiting thread may already be spoken for by a job queued before this one.
        if (jobs_.size() <= waiting_) {
            work_.notify_one();
            return true;
        }
        if (!app::StartEngineThread([this] { serve(); })) {
            jobs_.pop_back();
            queued_.fetch_sub(1, std::memory_order_release);
            --running_;
            return false;
        }
        return true;
    }

    bool startDetached(std::function<void()> body) {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            ++running_;
        }
        const bool started = app::StartEngineThread([this, body = std::move(body)]() mutable {
            body();
            body = nullptr; // what it holds goes before the thread counts as ended
            std::lock_guard<std::mutex> lock(mutex_);
            --running_;
            finished_.notify_all();
        });
        if (!started) {
            std::lock_guard<std::mutex> guard(mutex_);
            --running_;
        }
        return started;
    }

    std::size_t running() {
        std::lock_guard<std::mutex> guard(mutex_);
        return running_;
    }

    bool waitUntilNoneRuns(std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> lock(mutex_);
        return finished_.wait_for(lock, limit, [this] { return running_ == 0; });
    }

    void stopIdling() {
        std::lock_guard<std::mutex> guard(mutex_);
        idling_ = false;
        work_.notify_all();
    }

private:
    void serve() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            while (jobs_.empty()) {
                if (!idling_)
                    return;
                ++waiting_;
                // A caller that fetches page after page comes back within microseconds: look
                // for its next exchange for a moment before sleeping, which saves waking up.
                lock.unlock();
                const auto spinEnd = std::chrono::steady_clock::now() + kSpin;
                while (queued_.load(std::memory_order_acquire) == 0 &&
                       std::chrono::steady_clock::now() < spinEnd)
                    std::this_thread::yield();
                lock.lock();
                bool woken = work_.wait_for(lock, kIdleLifetime,
                                            [this] { return !jobs_.empty() || !idling_; });
                --waiting_;
                if (!woken || jobs_.empty())
                    return;
            }
            Job job = std::move(jobs_.front());
            jobs_.pop_front();
            queued_.fetch_sub(1, std::memory_order_release);
            lock.unlock();
            job.worker(*job.file);
            job.file->markWorkerEnded();
            job.file.reset(); // the last of runner and worker releases the record
            lock.lock();
            --running_;
            finished_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable finished_;
    std::deque<Job> jobs_;
    std::size_t waiting_ = 0;
    std::atomic<std::size_t> queued_{0};
    std::size_t running_ = 0;
    bool idling_ = true; // threads without work wait for more
};

WorkerThreads& Threads() {
    // Never destroyed: idle and abandoned threads may outlive everything else in the process.
    static WorkerThreads* threads = new WorkerThreads();
    return *threads;
}

} // namespace

bool StartFetchThread(std::shared_ptr<ExchangeFile> file, RequestWorkerProcedure worker) {
    return Threads().start(Job{std::move(file), worker});
}

bool StartNetworkThread(std::function<void()> body) {
    return Threads().startDetached(std::move(body));
}

std::size_t LiveFetchThreads() {
    return Threads().running();
}

bool WaitForFetchThreads(std::chrono::milliseconds limit) {
    return Threads().waitUntilNoneRuns(limit);
}

void StopIdleFetchThreads() {
    Threads().stopIdling();
}

} // namespace net
