#include "imaging/SquarePicture.h"

#include "imaging/ImagingRuntime.h"
#include "imaging/VipsPicture.h"

#include <cstdlib>
#include <memory>
#include <vector>

namespace imaging {
namespace {

using vips::VImage;

const std::vector<double> kWhite = {255, 255, 255};

bool IsJpegLoader(const std::string& loader) {
    return loader.find("Jpeg") != std::string::npos;
}

bool AlreadyFits(const OpenedPicture& picture, std::size_t byteCount, int side) {
    const VImage& image = picture.image;
    return IsJpegLoader(picture.loader) && image.width() == image.height() &&
           image.width() <= side && byteCount < kMaxJpegBytes &&
           image.interpretation() != VIPS_INTERPRETATION_CMYK;
}

// The whole picture fitted into side × side, on white, as 8-bit sRGB in memory. A truncated
// file fails here rather than coming out half grey.
VImage FitIntoSquare(std::string_view bytes, int side) {
    // The blob borrows the bytes, which outlive every image made from it here.
    std::unique_ptr<VipsBlob, void (*)(VipsBlob*)> blob(
        vips_blob_new(nullptr, bytes.data(), bytes.size()),
        [](VipsBlob* borrowed) { vips_area_unref(VIPS_AREA(borrowed)); });
    VImage fitted = VImage::thumbnail_buffer(blob.get(), side,
                                             VImage::option()
                                                 ->set("height", side)
                                                 ->set("size", VIPS_SIZE_BOTH)
                                                 ->set("option_string", "fail_on=truncated"));
    fitted = fitted.colourspace(VIPS_INTERPRETATION_sRGB);
    if (fitted.has_alpha())
        fitted = fitted.flatten(VImage::option()->set("background", kWhite));
    if (fitted.bands() > 3)
        fitted = fitted.extract_band(0, VImage::option()->set("n", 3));
    fitted = fitted.cast(VIPS_FORMAT_UCHAR);
    VImage square = fitted.embed(
        (side - fitted.width()) / 2, (side - fitted.height()) / 2, side, side,
        VImage::option()->set("extend", VIPS_EXTEND_BACKGROUND)->set("background", kWhite));
    return square.copy_memory();
}

// The best quality whose JPEG stays under the size limit; empty when none does.
std::string JpegUnderLimit(const VImage& square) {
    for (int quality : {90, 80, 70, 60, 50, 40, 30}) {
        void* data = nullptr;
        std::size_t size = 0;
        square.write_to_buffer(
            ".jpg", &data, &size,
            VImage::option()->set("Q", quality)->set("strip", true)->set("optimize_coding", true));
        std::unique_ptr<void, decltype(&g_free)> owned(data, &g_free);
        if (size < kMaxJpegBytes)
            return std::string(static_cast<const char*>(data), size);
    }
    return {};
}

} // namespace

SquaredPicture SquarePicture(std::string_view bytes, int side) {
    SquaredPicture result;
    if (bytes.empty() || side <= 0 || !StartImaging())
        return result;
    const auto picture = OpenPicture(bytes);
    if (!picture)
        return result;
    result.width = picture->image.width();
    result.height = picture->image.height();
    if (static_cast<long long>(result.width) * result.height > kMaxPicturePixels) {
        result.outcome = SquareOutcome::TooManyPixels;
        return result;
    }
    if (AlreadyFits(*picture, bytes.size(), side)) {
        result.outcome = SquareOutcome::AlreadyFits;
        return result;
    }
    try {
        result.bytes = JpegUnderLimit(FitIntoSquare(bytes, side));
    } catch (const vips::VError&) {
        result.bytes.clear();
    }
    vips_error_clear();
    result.outcome = result.bytes.empty() ? SquareOutcome::NotAPicture : SquareOutcome::Squared;
    return result;
}

} // namespace imaging
