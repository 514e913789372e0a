#include "text/Gbk.h"

#include "text/Cp936Table.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace text {
namespace {

constexpr char16_t kReplacementChar = 0xFFFD;

// Length of a well-formed UTF-8 sequence at `pos`, 0 when the bytes there are not one.
std::size_t Utf8SequenceLength(std::string_view s, std::size_t pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char lead = byte(pos);
    std::size_t length = lead < 0x80                    ? 1
                         : lead >= 0xC2 && lead <= 0xDF ? 2
                         : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                        : 0;
    if (length == 0 || pos + length > s.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((byte(pos + i) & 0xC0) != 0x80)
            return 0;
    if (length == 3 &&
        ((lead == 0xE0 && byte(pos + 1) < 0xA0) || (lead == 0xED && byte(pos + 1) >= 0xA0)))
        return 0; // overlong form or surrogate
    if (length == 4 &&
        ((lead == 0xF0 && byte(pos + 1) < 0x90) || (lead == 0xF4 && byte(pos + 1) >= 0x90)))
        return 0; // overlong form or beyond U+10FFFF
    return length;
}

// The GBK form of every character of the Basic Multilingual Plane (cp936::FillReverse), made
// once from the tables on first use.
class ReverseTable {
public:
    ReverseTable() {
        cp936::FillReverse(cp936::kSingleByte, cp936::kDoubleByte, entries_);
        for (std::size_t i = 0; i < cp936::kReverseCorrectionCount; ++i)
            entries_[cp936::kReverseCorrections[i].code] = cp936::kReverseCorrections[i].gbk;
    }
    std::uint16_t operator[](std::uint32_t code) const { return entries_[code]; }

private:
    std::uint16_t entries_[0x10000] = {};
};

const ReverseTable& Reverse() {
    static const ReverseTable table;
    return table;
}

// Appends the UTF-8 form of a character of the Basic Multilingual Plane.
void AppendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

} // namespace

std::string Utf8ToGbk(std::string_view utf8) {
    // The GBK text is never longer: ASCII and bad bytes give one byte each, a character of two
    // to four UTF-8 bytes gives at most two GBK bytes.
    std::string out(utf8.size(), '\0');
    char* to = out.data();
    const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* const end = in + utf8.size();
    const ReverseTable& table = Reverse();
    while (in < end) {
        if (*in < 0x80) {
            // Copy the ASCII run eight bytes at a time: each word is stored whole (the output is
            // never ahead of the input, so there is room), and the part after the first
            // non-ASCII byte is written over next.
            while (end - in >= 8) {
                std::uint64_t word = 0;
                std::memcpy(&word, in, 8);
                std::memcpy(to, &word, 8);
                const std::uint64_t high = word & 0x8080808080808080u;
                if (high != 0) {
                    const int ascii = std::countr_zero(high) >> 3;
                    in += ascii;
                    to += ascii;
                    break;
                }
                in += 8;
                to += 8;
            }
            while (in < end && *in < 0x80)
                *to++ = static_cast<char>(*in++);
            continue;
        }
        // The usual case of Chinese text: a run of three-byte sequences that need no further
        // checks and have two-byte GBK forms.
        while (end - in >= 3 && in[0] >= 0xE1 && in[0] <= 0xEC && (in[1] & 0xC0) == 0x80 &&
               (in[2] & 0xC0) == 0x80) {
            const std::uint16_t entry =
                table[(in[0] & 0x0Fu) << 12 | (in[1] & 0x3Fu) << 6 | (in[2] & 0x3Fu)];
            if (entry < 0x100)
                break;
            to[0] = static_cast<char>(entry >> 8);
            to[1] = static_cast<char>(entry & 0xFF);
            to += 2;
            in += 3;
        }
        if (in == end || *in < 0x80)
            continue;
        // Any other character, one at a time. An invalid byte becomes "?", and so does a
        // character beyond the Basic Multilingual Plane, which GBK cannot hold.
        const std::size_t length =
            Utf8SequenceLength(utf8, reinterpret_cast<const char*>(in) - utf8.data());
        if (length == 0 || length == 4) {
            *to++ = '?';
            in += length == 0 ? 1 : 4;
            continue;
        }
        const std::uint32_t code =
            length == 2 ? (in[0] & 0x1Fu) << 6 | (in[1] & 0x3Fu)
                        : (in[0] & 0x0Fu) << 12 | (in[1] & 0x3Fu) << 6 | (in[2] & 0x3Fu);
        const std::uint16_t entry = table[code];
        if (entry >= 0x100) {
            to[0] = static_cast<char>(entry >> 8);
            to[1] = static_cast<char>(entry & 0xFF);
            to += 2;
        } else {
            *to++ = entry == 0 ? '?' : static_cast<char>(entry); // "?": no GBK form
        }
        in += length;
    }
    out.resize(to - out.data());
    return out;
}

std::string GbkToUtf8(std::string_view gbk) {
    std::string out;
    out.reserve(gbk.size() + gbk.size() / 2);
    std::size_t pos = 0;
    while (pos < gbk.size()) {
        const auto byte = static_cast<unsigned char>(gbk[pos]);
        if (byte < 0x80) {
            out += static_cast<char>(byte);
            ++pos;
            continue;
        }
        const std::size_t length = GbkCharLength(gbk, pos);
        const std::uint16_t code =
            length == 2
                ? cp936::kDoubleByte[(byte - cp936::kFirstLead) * cp936::kTrailCount +
                                     static_cast<unsigned char>(gbk[pos + 1]) - cp936::kFirstTrail]
                : cp936::kSingleByte[byte - 0x80];
        if (code != 0)
            AppendUtf8(out, code);
        else
            out += "\xEF\xBF\xBD"; // U+FFFD for a byte (pair) GBK does not define
        pos += length;
    }
    return out;
}

std::u16string GbkToUtf16(std::string_view gbk) {
    std::string utf8 = GbkToUtf8(gbk);
    std::u16string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        unsigned char lead = static_cast<unsigned char>(utf8[pos]);
        std::size_t length = Utf8SequenceLength(utf8, pos);
        char32_t code = 0;
        if (length == 1) {
            code = lead;
        } else if (length > 1) {
            code = lead & (0x7F >> length);
            for (std::size_t i = 1; i < length; ++i)
                code = (code << 6) | (static_cast<unsigned char>(utf8[pos + i]) & 0x3F);
        } else {
            code = kReplacementChar;
            length = 1;
        }
        if (code >= 0x10000) {
            code -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (code >> 10));
            out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
        pos += length;
    }
    return out;
}

std::string Utf16ToGbk(std::u16string_view utf16) {
    std::string utf8;
    utf8.reserve(utf16.size() * 3);
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t code = utf16[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = kReplacementChar; // lone surrogate
        }
        if (code < 0x80) {
            utf8 += static_cast<char>(code);
        } else if (code < 0x800) {
            utf8 += static_cast<char>(0xC0 | (code >> 6));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            utf8 += static_cast<char>(0xE0 | (code >> 12));
            utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | (code >> 18));
            utf8 += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return Utf8ToGbk(utf8);
}

std::string Utf16LeBytes(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size() * 2);
    for (char16_t unit : utf16) {
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>(unit >> 8);
    }
    return out;
}

} // namespace text

namespace text::literals {
std::string operator""_gbk(const char* utf8, std::size_t length) {
    return Utf8ToGbk(std::string_view(utf8, length));
}
} // namespace text::literals
