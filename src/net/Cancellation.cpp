/*
 * Keeps one flag and a map of aborts keyed by increasing ids, all under one mutex. onCancel either
 * adds an abort or runs it at once, and cancel runs them all only the first time. A Registration
 * erases its id through unregister when it is destroyed or assigned over.
 */
#include "net/Cancellation.h"

#include <utility>

namespace net {

// The moved-from registration's owner becomes null, so only this one unregisters.
Cancellation::Registration::Registration(Registration&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)), id_(other.id_) {}

Cancellation::Registration& Cancellation::Registration::operator=(Registration&& other) noexcept {
    if (this != &other) {
        // The abort held so far is dropped first, so assigning over a live registration never
        // leaves it behind.
        if (owner_ != nullptr)
            owner_->unregister(id_);
        owner_ = std::exchange(other.owner_, nullptr);
        id_ = other.id_;
    }
    return *this;
}

Cancellation::Registration::~Registration() {
    if (owner_ != nullptr)
        owner_->unregister(id_);
}

void Cancellation::cancel() {
    // The aborts run under the lock, so a registration that ends meanwhile waits for them.
    std::lock_guard lock(mutex_);
    if (cancelled_)
        return;
    cancelled_ = true;
    for (auto& [id, abort] : aborts_)
        abort();
}

bool Cancellation::cancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

Cancellation::Registration Cancellation::onCancel(std::function<void()> abort) {
    std::lock_guard lock(mutex_);
    if (cancelled_) {
        abort();
        return {};
    }
    const std::uint64_t id = nextId_++;
    aborts_.emplace(id, std::move(abort));
    return Registration(this, id);
}

void Cancellation::unregister(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    aborts_.erase(id);
}

} // namespace net
