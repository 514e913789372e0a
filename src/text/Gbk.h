#pragma once
// Conversion between the program's text encoding (GBK, code page 936) and UTF-8 / UTF-16LE.
//
// Every text inside the engine is a GBK byte string. Conversions happen only at the edges: UTF-8
// answers, UTF-16LE package files, UTF-8 console output. ASCII runs are copied as they are and
// the other characters are looked up in the code page's tables (Cp936Table.h), which give
// glibc iconv's bytes on every system.
//
// The conversions never fail: a character that GBK cannot hold becomes "?" (the code page's
// default character), and an invalid byte sequence in the input becomes one "?" (to GBK) or
// U+FFFD (to Unicode) per bad byte.

#include <string>
#include <string_view>

namespace text {

std::string Utf8ToGbk(std::string_view utf8);
std::string GbkToUtf8(std::string_view gbk);
std::u16string GbkToUtf16(std::string_view gbk);
std::string Utf16ToGbk(std::u16string_view utf16);

// The bytes of a UTF-16 text in little-endian order, without a byte-order mark.
std::string Utf16LeBytes(std::u16string_view utf16);

// True for a byte that may start a GBK double-byte character.
inline bool IsGbkLeadByte(unsigned char byte) {
    return byte >= 0x81 && byte <= 0xFE;
}

// True for a byte that may be the second half of a GBK double-byte character.
inline bool IsGbkTrailByte(unsigned char byte) {
    return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFE);
}

// Length in bytes of the GBK character that starts at text[pos]: 2 for a lead byte followed by a
// trail byte, 1 otherwise (ASCII, a stray byte, or a lead byte before a byte that cannot end a
// character, which then stays a character of its own). Every walk over GBK text steps with this.
inline std::size_t GbkCharLength(std::string_view text, std::size_t pos) {
    return pos + 1 < text.size() && IsGbkLeadByte(static_cast<unsigned char>(text[pos])) &&
                   IsGbkTrailByte(static_cast<unsigned char>(text[pos + 1]))
               ? 2
               : 1;
}

} // namespace text

// GBK literal: the source files are UTF-8, so Chinese literals are written as "..."_gbk and
// converted once, on first use.
namespace text::literals {
std::string operator""_gbk(const char* utf8, std::size_t length);
} // namespace text::literals
