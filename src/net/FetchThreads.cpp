#include "net/FetchThreads.h"

#include "net/ExchangeFile.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace net {
namespace {

struct ThreadCount {
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t running = 0;
};

ThreadCount& Count() {
    // Never destroyed: detached threads may still report their end while the process exits.
    static ThreadCount* count = new ThreadCount();
    return *count;
}

void ThreadEnded() {
    ThreadCount& count = Count();
    {
        std::lock_guard<std::mutex> guard(count.mutex);
        --count.running;
    }
    count.changed.notify_all();
}

} // namespace

bool StartFetchThread(std::shared_ptr<ExchangeFile> file, RequestWorkerProcedure worker) {
    ThreadCount& count = Count();
    {
        std::lock_guard<std::mutex> guard(count.mutex);
        ++count.running;
    }
    try {
        std::thread([file = std::move(file), worker]() mutable {
            worker(*file);
            file->markWorkerEnded();
            file.reset(); // the last of runner and worker releases the record
            ThreadEnded();
        }).detach();
    } catch (const std::system_error&) {
        ThreadEnded();
        return false;
    }
    return true;
}

std::size_t LiveFetchThreads() {
    ThreadCount& count = Count();
    std::lock_guard<std::mutex> guard(count.mutex);
    return count.running;
}

bool WaitForFetchThreads(std::chrono::milliseconds limit) {
    ThreadCount& count = Count();
    std::unique_lock<std::mutex> lock(count.mutex);
    return count.changed.wait_for(lock, limit, [&count] { return count.running == 0; });
}

} // namespace net
