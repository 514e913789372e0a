#pragma once
// Runs a blocking engine call on a thread of its own while the user-interface thread goes on
// processing events, and returns its result once it has ended. The call must end on its own
// (every engine fetch has its time-out).

#include <QEventLoop>
#include <QMetaObject>

#include <optional>
#include <thread>
#include <utility>

namespace gui {

template <typename Call> auto CallWhilePumping(Call call) -> decltype(call()) {
    using Result = decltype(call());
    std::optional<Result> result;
    QEventLoop loop;
    std::thread worker([&] {
        result.emplace(call());
        // A queued quit reaches the loop even when it has not started running yet.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    return std::move(*result);
}

} // namespace gui
