#pragma once
// A picture opened over bytes that stay the caller's: the header is read, the pixels only when
// an operation asks for them. For the library's own files.

#include <vips/vips8>

#include <optional>
#include <string>
#include <string_view>

namespace imaging {

struct OpenedPicture {
    vips::VImage image;
    std::string loader; // the name of the loader that read the header
};

// Nothing when no loader takes the bytes or the header cannot be read.
std::optional<OpenedPicture> OpenPicture(std::string_view bytes);

} // namespace imaging
