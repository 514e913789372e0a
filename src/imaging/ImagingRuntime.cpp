#include "imaging/ImagingRuntime.h"

#include <vips/vips.h>

#include <atomic>
#include <mutex>

namespace imaging {
namespace {

std::atomic<bool> started{false};

// The library's warnings about a damaged picture: the program says in its own log what came of
// the picture, so they go nowhere.
void DropWarning(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

} // namespace

bool StartImaging() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (vips_init("tallowmere") != 0)
            return;
        // Five workers with a picture each stay at five threads and five pictures in memory.
        vips_concurrency_set(1);
        vips_cache_set_max(0);
        vips_cache_set_max_mem(0);
        vips_cache_set_max_files(0);
        // Loaders that were never hardened against hostile files stay off.
        vips_block_untrusted_set(TRUE);
        g_log_set_handler("VIPS", G_LOG_LEVEL_WARNING, DropWarning, nullptr);
        started = true;
    });
    return started;
}

void ReleaseImagingThreadState() {
    // A program that never read a picture has nothing to release.
    if (started)
        vips_thread_shutdown();
}

} // namespace imaging
