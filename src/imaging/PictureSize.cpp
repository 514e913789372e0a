/*
 * Reads a picture's width and height by opening only its header; empty bytes, a library that
 * cannot start, or unreadable bytes give nothing.
 */
#include "imaging/PictureSize.h"

#include "imaging/ImagingRuntime.h"
#include "imaging/VipsPicture.h"

namespace imaging {

std::optional<PictureSize> ReadPictureSize(std::string_view bytes) {
    if (bytes.empty() || !StartImaging())
        return std::nullopt;
    const auto header = OpenPicture(bytes);
    if (!header)
        return std::nullopt;
    return PictureSize{header->image.width(), header->image.height()};
}

} // namespace imaging
