#pragma once
// Recognises a picture's type from its first bytes, for the extension of its file name.

#include <string>
#include <string_view>

namespace package {

// The first (at most) ten bytes as hex text: a zero byte gives "00", any other byte its value
// in upper-case hex without a leading zero.
std::string HexPrefixText(std::string_view bytes);

// "jpg", "tga", "gif", "png", "bmp", "tiff", "ico", "iff" or "ani"; for anything else the first
// ten characters of HexPrefixText followed by ".JPG" (".JPG" alone for no bytes).
std::string PictureType(std::string_view bytes);

} // namespace package
