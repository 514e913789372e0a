#pragma once
// The size of a picture from its header alone, without decoding its pixels.

#include <optional>
#include <string_view>

namespace imaging {

struct PictureSize {
    int width = 0;
    int height = 0; // of the first frame, for a picture with several
    long long pixels() const { return static_cast<long long>(width) * height; }
};

// Nothing when the bytes are not a picture the library reads.
std::optional<PictureSize> ReadPictureSize(std::string_view bytes);

} // namespace imaging
