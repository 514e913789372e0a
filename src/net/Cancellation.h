#pragma once
// A stop that reaches into waits and transfers in flight. Whoever waits or transfers on behalf
// of a cancellable operation registers how to cut itself short; cancel() raises the flag and
// runs every registered abort at once, from whatever thread calls it.
//
// A registration ends with its scope; once its destructor has returned, its abort is neither
// running nor ever run, so the abort may refer to the registering caller's own objects.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace net {

class Cancellation {
public:
    class Registration {
    public:
        Registration() = default;
        Registration(Cancellation* owner, std::uint64_t id) : owner_(owner), id_(id) {}
        Registration(Registration&& other) noexcept;
        Registration& operator=(Registration&& other) noexcept;
        ~Registration();

    private:
        Cancellation* owner_ = nullptr;
        std::uint64_t id_ = 0;
    };

    Cancellation() = default;
    Cancellation(const Cancellation&) = delete;
    Cancellation& operator=(const Cancellation&) = delete;

    // Raises the flag and runs every registered abort; later calls do nothing.
    void cancel();
    bool cancelled() const;

    // Runs `abort` when cancel() is called while the registration lives; at once when the
    // operation was cancelled already.
    [[nodiscard]] Registration onCancel(std::function<void()> abort);

private:
    void unregister(std::uint64_t id);

    mutable std::mutex mutex_;
    bool cancelled_ = false;
    std::uint64_t nextId_ = 1;
    std::map<std::uint64_t, std::function<void()>> aborts_;
};

// Registers `abort` on `cancellation` when there is one.
inline Cancellation::Registration OnCancel(Cancellation* cancellation,
                                           std::function<void()> abort) {
    return cancellation != nullptr ? cancellation->onCancel(std::move(abort))
                                   : Cancellation::Registration();
}

} // namespace net
