/*
 * Turns the platform's HMAC-SHA1 and MD5 digests into hex text, and percent-encodes bytes for
 * addresses and form bodies. When the platform call returns no digest, the hex functions give an
 * empty string instead of an error.
 */
#include "text/Digest.h"

#include "platform/Crypto.h"

namespace text {

std::string HexLower(const unsigned char* bytes, std::size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        // The high nibble comes first, so the byte 0xA7 becomes "a7".
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 0x0F];
    }
    return out;
}

std::string HmacSha1Hex(std::string_view key, std::string_view message) {
    const auto digest = platform::HmacSha1(key, message);
    // An empty digest result gives an empty string, never partial hex.
    return digest ? HexLower(digest->data(), digest->size()) : std::string();
}

std::string Md5Hex(std::string_view text) {
    const auto digest = platform::Md5(text);
    return digest ? HexLower(digest->data(), digest->size()) : std::string();
}

std::string Md5Hex16(std::string_view text) {
    // Keeps the 16 digits at indexes 8 to 23, the middle of the 32-digit MD5.
    return Md5Hex(text).substr(8, 16);
}

std::string PercentEncodeText(std::string_view text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    // Every byte becomes exactly three characters, so this is the final size: "a" becomes "%61".
    out.reserve(text.size() * 3);
    for (unsigned char byte : text) {
        out += '%';
        out += kDigits[byte >> 4];
        out += kDigits[byte & 0x0F];
    }
    return out;
}

std::string PercentEncodeUnreserved(std::string_view text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    // Only enough room for input made of unreserved bytes; each escaped byte adds two more
    // characters.
    out.reserve(text.size());
    for (unsigned char byte : text) {
        const bool unreserved = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
                                (byte >= 'a' && byte <= 'z') || byte == '-' || byte == '.' ||
                                byte == '_' || byte == '~';
        if (unreserved) {
            out += static_cast<char>(byte);
        } else {
            out += '%';
            out += kDigits[byte >> 4];
            out += kDigits[byte & 0x0F];
        }
    }
    return out;
}

void ReleaseDigestThreadState() {
    platform::ReleaseCryptoThreadState();
}

} // namespace text
