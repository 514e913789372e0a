#pragma once
// A main picture as the selling platform wants it: the whole picture fitted into a white square
// of a set side (never cropped; enlarged or reduced so that its longer side fills the square),
// transparency laid onto white, CMYK turned into RGB, the first frame of an animation, written
// as a JPEG under kMaxJpegBytes. A picture that is already a square JPEG no wider than the
// side and small enough keeps its bytes.

#include <cstddef>
#include <string>
#include <string_view>

namespace imaging {

// A picture of more pixels than this is refused before its pixels are decoded.
inline constexpr long long kMaxPicturePixels = 50'000'000;
inline constexpr std::size_t kMaxJpegBytes = 3 * 1024 * 1024;

enum class SquareOutcome {
    Squared,       // bytes holds the new JPEG
    AlreadyFits,   // the picture stays as it came
    NotAPicture,   // the bytes could not be decoded: they stay as they came
    TooManyPixels, // refused by the pixel limit: it stays as it came
};

struct SquaredPicture {
    SquareOutcome outcome = SquareOutcome::NotAPicture;
    std::string bytes; // with Squared only
    int width = 0;     // the size of the picture that came, when its header could be read
    int height = 0;
};

SquaredPicture SquarePicture(std::string_view bytes, int side);

} // namespace imaging
