#include "imaging/ImagingRuntime.h"

#include <vips/vips.h>

#include <atomic>
#include <mutex>
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace imaging {
namespace {

std::atomic<bool> started{false};

// The library's warnings about a damaged picture: the program says in its own log what came of
// the picture, so they go nowhere.
void DropWarning(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// The lines of a picture that the library's buffers take at a time: each step of a pipeline
// keeps a few such strips across the picture's whole width. The library's 128 lines hold
// some 4 MB of a 1600-pixel picture at once; 16 hold a tenth of it, and make no difference to
// the time. It is one of the library's own start-up options.
void SetStripHeight(int lines) {
    GOptionContext* context = g_option_context_new(nullptr);
    GOptionGroup* group = g_option_group_new("vips", "", "", nullptr, nullptr);
    vips_add_option_entries(group);
    g_option_context_set_main_group(context, group);
    std::string program = "tallowmere";
    std::string option = "--vips-tile-height=" + std::to_string(lines);
    char* arguments[] = {program.data(), option.data(), nullptr};
    int count = 2;
    char** list = arguments;
    g_option_context_parse(context, &count, &list, nullptr);
    g_option_context_free(context);
}

} // namespace

bool StartImaging() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The library loads its optional modules (ImageMagick, PDF, slide, HEIF and JPEG XL
        // loaders) from below its prefix, and would map every library they need into the
        // process: some 6 MB for loaders the program never uses. Its prefix, which it would
        // otherwise write into this variable itself, names a folder without them.
        g_setenv("VIPSHOME", "/nonexistent/tallowmere-without-picture-modules", TRUE);
#if defined(__GLIBC__)
        // A picture's buffers of 64 KB and more come from the system and go back to it when
        // freed. The C library would otherwise raise that bound to the largest buffer freed so
        // far and serve later buffers up to that size from its heaps, whose freed memory mostly
        // stays with the process.
        mallopt(M_MMAP_THRESHOLD, 64 * 1024);
#endif
        if (vips_init("tallowmere") != 0)
            return;
        // One thread of the library works on each picture.
        vips_concurrency_set(1);
        SetStripHeight(16);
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

void ReturnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace imaging
