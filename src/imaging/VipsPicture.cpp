/*
 * Finds a libvips loader for the bytes, then opens the picture with sequential access; either
 * failure yields nothing.
 */
#include "imaging/VipsPicture.h"

namespace imaging {

std::optional<OpenedPicture> OpenPicture(std::string_view bytes) {
    const char* loader = vips_foreign_find_load_buffer(bytes.data(), bytes.size());
    if (loader == nullptr) {
        // The libvips error buffer is cleared on each failure, so no stale message is left for
        // later calls.
        vips_error_clear();
        return std::nullopt;
    }
    try {
        vips::VImage image = vips::VImage::new_from_buffer(
            bytes.data(), bytes.size(), "",
            vips::VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
        return OpenedPicture{image, loader};
    } catch (const vips::VError&) {
        vips_error_clear();
        return std::nullopt;
    }
}

} // namespace imaging
