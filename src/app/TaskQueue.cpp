#include "app/TaskQueue.h"

namespace app {

void TaskQueue::post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    posted_.notify_all();
}

std::size_t TaskQueue::runPending(std::chrono::milliseconds wait) {
    std::deque<std::function<void()>> batch;
    {
        std::unique_lock lock(mutex_);
        posted_.wait_for(lock, wait, [this] { return !tasks_.empty(); });
        batch.swap(tasks_);
    }
    // Tasks run without the lock, so they may post more (those run on the next call).
    for (std::function<void()>& task : batch)
        task();
    return batch.size();
}

} // namespace app
