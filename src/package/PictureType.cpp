/*
 * Names a picture's file extension from its first bytes. It writes the first ten of them as hex
 * text with HexPrefixText, then compares that text, not the bytes, against fixed prefixes in a set
 * order.
 */
#include "package/PictureType.h"

namespace package {

std::string HexPrefixText(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < bytes.size() && i < 10; ++i) {
        unsigned char byte = static_cast<unsigned char>(bytes[i]);
        // A zero byte gets two digits, but any other byte below 0x10 gets only one. So bytes 00 05
        // 1A give "0051A", and the text's length does not tell how many bytes it came from.
        if (byte == 0) {
            out += "00";
            continue;
        }
        if (byte >= 0x10)
            out += kDigits[byte >> 4];
        out += kDigits[byte & 0x0F];
    }
    return out;
}

std::string PictureType(std::string_view bytes) {
    const std::string hex = HexPrefixText(bytes);
    const std::string_view h = hex;
    auto startsWith = [&](std::string_view prefix) { return h.substr(0, prefix.size()) == prefix; };
    if (startsWith("FFD8"))
        return "jpg";
    if (h.substr(0, 10) == "0000100000")
        return "tga";
    if (h.substr(0, 12) == "474946383961" || h.substr(0, 12) == "474946383761")
        return "gif";
    if (startsWith("89504E47"))
        return "png";
    if (startsWith("424D"))
        return "bmp";
    if (startsWith("4D4D") || startsWith("4949"))
        return "tiff";
    if (h.substr(0, 14) == "00001001002020")
        return "ico";
    if (startsWith("464F524D"))
        return "iff";
    if (startsWith("52494646"))
        return "ani";
    // For no match, bytes 01 02 give "12" and so "12.JPG"; longer hex text is cut to its first ten
    // characters before ".JPG" is added.
    return std::string(h.substr(0, 10)) + ".JPG";
}

} // namespace package
