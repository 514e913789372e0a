// The picture work of a build without libvips: the library never starts, no picture is read, and
// every picture stays as it came.

#include "imaging/ImagingRuntime.h"
#include "imaging/PictureSize.h"
#include "imaging/SquarePicture.h"

namespace imaging {

bool StartImaging() {
    return false;
}

void ReleaseImagingThreadState() {}

std::optional<PictureSize> ReadPictureSize(std::string_view /*bytes*/) {
    return std::nullopt;
}

SquaredPicture SquarePicture(std::string_view /*bytes*/, int /*side*/) {
    return SquaredPicture{};
}

} // namespace imaging
