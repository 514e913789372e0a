/*
 * Keeps one process-wide flag, set only after curl_global_init succeeds and cleared after
 * curl_global_cleanup, so set-ups and tear-downs always come in pairs.
 */
#include "net/CurlGlobal.h"

#include <curl/curl.h>

#include <atomic>
#include <mutex>

namespace net {
namespace {

struct CurlState {
    std::mutex mutex;
    std::atomic<bool> ready{false};
};

CurlState& State() {
    // Never destroyed: a thread that outlives the end of the program may still ask.
    static CurlState* state = new CurlState();
    return *state;
}

} // namespace

void EnsureCurlReady() {
    CurlState& state = State();
    // Fast path without the mutex: the acquire load pairs with the release stores below.
    if (state.ready.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> guard(state.mutex);
    // Checked again under the mutex, since another thread may have set libcurl up meanwhile; a
    // failed init leaves the flag false, so a later call tries again.
    if (!state.ready.load(std::memory_order_relaxed) &&
        curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK)
        state.ready.store(true, std::memory_order_release);
}

void ReleaseCurl() {
    CurlState& state = State();
    std::lock_guard<std::mutex> guard(state.mutex);
    if (!state.ready.load(std::memory_order_relaxed))
        return;
    curl_global_cleanup();
    state.ready.store(false, std::memory_order_release);
}

} // namespace net
