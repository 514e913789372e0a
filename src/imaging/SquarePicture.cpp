#include "imaging/SquarePicture.h"

#include "imaging/ImagingRuntime.h"
#include "imaging/VipsPicture.h"

#include <algorithm>
#include <memory>
#include <semaphore>
#include <vector>

namespace imaging {
namespace {

using vips::VImage;

const std::vector<double> kWhite = {255, 255, 255};

// Pictures squared at the same moment in the whole process, however many workers ask: each
// holds a decoder's state and some lines of pixels, and more at once would not finish sooner
// on a small machine.
constexpr std::ptrdiff_t kPicturesAtOnce = 2;

std::counting_semaphore<kPicturesAtOnce>& PictureSlots() {
    static std::counting_semaphore<kPicturesAtOnce> slots(kPicturesAtOnce);
    return slots;
}

class PictureSlot {
public:
    PictureSlot() { PictureSlots().acquire(); }
    ~PictureSlot() {
        PictureSlots().release();
        ReturnFreedMemory();
    }
    PictureSlot(const PictureSlot&) = delete;
    PictureSlot& operator=(const PictureSlot&) = delete;
};

bool IsJpegLoader(const std::string& loader) {
    return loader.find("Jpeg") != std::string::npos;
}

bool AlreadyFits(const OpenedPicture& picture, std::size_t byteCount, int side) {
    const VImage& image = picture.image;
    return IsJpegLoader(picture.loader) && image.width() == image.height() &&
           image.width() <= side && byteCount < kMaxJpegBytes &&
           image.interpretation() != VIPS_INTERPRETATION_CMYK;
}

// The factor a JPEG is reduced by while it is decoded: the largest of 2, 4 and 8 that keeps
// its longer side at least `side`, so the exact size is still reached by reducing.
int JpegShrink(const SquaredPicture& header, int side) {
    const int longer = std::max(header.width, header.height);
    int shrink = 1;
    while (shrink < 8 && longer / (shrink * 2) >= side)
        shrink *= 2;
    return shrink;
}

// The picture, its first frame for an animation, as 8-bit sRGB laid onto white, then resized
// so that its longer side is `side`. A JPEG is reduced by its decoder already (CMYK is turned
// into sRGB through the picture's own colour profile). Transparency goes before the resize:
// resizing with it would work on premultiplied floating-point pixels, four times the bytes.
VImage Fitted(std::string_view bytes, const SquaredPicture& header, bool jpeg, int side) {
    auto options = VImage::option()
                       ->set("access", VIPS_ACCESS_SEQUENTIAL)
                       ->set("fail_on", VIPS_FAIL_ON_TRUNCATED);
    if (jpeg)
        options->set("shrink", JpegShrink(header, side));
    VImage image = VImage::new_from_buffer(bytes.data(), bytes.size(), "", options);
    image = image.colourspace(VIPS_INTERPRETATION_sRGB);
    if (image.has_alpha())
        image = image.flatten(VImage::option()->set("background", kWhite));
    const double scale = static_cast<double>(side) / std::max(image.width(), image.height());
    image = image.resize(scale);
    // A camera's picture taken sideways is turned upright; turning needs the whole (already
    // small) picture at hand.
    if (vips_image_get_orientation(image.get_image()) > 1)
        image = image.copy_memory().autorot();
    return image;
}

// The whole picture fitted into side × side on white, as 8-bit sRGB. Nothing is decoded yet:
// the JPEG writer pulls the lines through the decoder as it needs them, so only a few lines of
// the picture are in memory at any moment, and a truncated file fails there rather than coming
// out half grey.
VImage SquareOf(std::string_view bytes, const SquaredPicture& header, bool jpeg, int side) {
    VImage fitted = Fitted(bytes, header, jpeg, side);
    if (fitted.bands() > 3)
        fitted = fitted.extract_band(0, VImage::option()->set("n", 3));
    fitted = fitted.cast(VIPS_FORMAT_UCHAR);
    return fitted.embed(
        (side - fitted.width()) / 2, (side - fitted.height()) / 2, side, side,
        VImage::option()->set("extend", VIPS_EXTEND_BACKGROUND)->set("background", kWhite));
}

// The best quality whose JPEG stays under the size limit; empty when none does. A quality
// that comes out too large decodes the picture again for the next: only pictures of noise
// ever need it, and the square is not kept in memory between tries. The Huffman tables are
// the standard ones, so that the writer never holds the whole picture's coefficients.
std::string JpegUnderLimit(std::string_view bytes, const SquaredPicture& header, bool jpeg,
                           int side) {
    for (int quality : {90, 80, 70, 60, 50, 40, 30}) {
        void* data = nullptr;
        std::size_t size = 0;
        SquareOf(bytes, header, jpeg, side)
            .write_to_buffer(".jpg", &data, &size,
                             VImage::option()->set("Q", quality)->set("strip", true));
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
    PictureSlot slot;
    bool jpeg = false;
    {
        // The header goes before the pixels are read: it holds the picture's metadata, a colour
        // profile of a megabyte among it.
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
        jpeg = IsJpegLoader(picture->loader);
    }
    try {
        result.bytes = JpegUnderLimit(bytes, result, jpeg, side);
    } catch (const vips::VError&) {
        result.bytes.clear();
    }
    vips_error_clear();
    result.outcome = result.bytes.empty() ? SquareOutcome::NotAPicture : SquareOutcome::Squared;
    return result;
}

} // namespace imaging
