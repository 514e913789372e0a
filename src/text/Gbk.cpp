#include "text/Gbk.h"

#include <cerrno>
#include <iconv.h>

namespace text {
namespace {

constexpr char16_t kReplacementChar = 0xFFFD;

// One iconv descriptor per thread and direction: opening one costs far more than a short
// conversion, and a descriptor must not be shared between threads.
class Converter {
public:
    Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
    ~Converter() {
        if (handle_ != reinterpret_cast<iconv_t>(-1))
            iconv_close(handle_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts one whole input. Returns false at the first byte iconv refuses, with `consumed`
    // set to the bytes taken so far; `out` holds everything converted until then.
    bool convert(const char* in, std::size_t size, std::string& out, std::size_t& consumed) {
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        char buffer[4096];
        char* input = const_cast<char*>(in);
        std::size_t left = size;
        while (left > 0) {
            char* output = buffer;
            std::size_t room = sizeof buffer;
            std::size_t rc = iconv(handle_, &input, &left, &output, &room);
            out.append(buffer, output - buffer);
            if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
                consumed = size - left;
                return false;
            }
        }
        char* output = buffer;
        std::size_t room = sizeof buffer;
        iconv(handle_, nullptr, nullptr, &output, &room);
        out.append(buffer, output - buffer);
        consumed = size;
        return true;
    }

private:
    iconv_t handle_;
};

Converter& Utf8ToGbkConverter() {
    thread_local Converter converter("CP936", "UTF-8");
    return converter;
}
Converter& GbkToUtf8Converter() {
    thread_local Converter converter("UTF-8", "CP936");
    return converter;
}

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

// Converts the non-ASCII run s[begin, end) from UTF-8 to GBK. Each character iconv cannot map,
// and each invalid byte, becomes "?".
void AppendUtf8RunAsGbk(std::string_view s, std::size_t begin, std::size_t end, std::string& out) {
    Converter& converter = Utf8ToGbkConverter();
    std::size_t pos = begin;
    while (pos < end) {
        // Take the longest stretch of well-formed sequences and hand it to iconv whole.
        std::size_t stretch = pos;
        while (stretch < end) {
            std::size_t length = Utf8SequenceLength(s, stretch);
            if (length == 0)
                break;
            stretch += length;
        }
        while (pos < stretch) {
            std::size_t consumed = 0;
            if (converter.convert(s.data() + pos, stretch - pos, out, consumed)) {
                pos = stretch;
                break;
            }
            pos += consumed;
            out += '?'; // a character without a GBK form
            pos += Utf8SequenceLength(s, pos);
        }
        if (pos < end && stretch == pos) {
            out += '?'; // an invalid byte
            ++pos;
        }
    }
}

} // namespace

std::string Utf8ToGbk(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        std::size_t ascii = pos;
        while (ascii < utf8.size() && static_cast<unsigned char>(utf8[ascii]) < 0x80)
            ++ascii;
        out.append(utf8.data() + pos, ascii - pos);
        pos = ascii;
        std::size_t other = pos;
        while (other < utf8.size() && static_cast<unsigned char>(utf8[other]) >= 0x80)
            ++other;
        if (other > pos)
            AppendUtf8RunAsGbk(utf8, pos, other, out);
        pos = other;
    }
    return out;
}

std::string GbkToUtf8(std::string_view gbk) {
    std::string out;
    out.reserve(gbk.size() + gbk.size() / 2);
    Converter& converter = GbkToUtf8Converter();
    std::size_t pos = 0;
    while (pos < gbk.size()) {
        unsigned char byte = static_cast<unsigned char>(gbk[pos]);
        if (byte < 0x80) {
            out += static_cast<char>(byte);
            ++pos;
            continue;
        }
        std::size_t length = GbkCharLength(gbk, pos);
        if (length == 2) {
            unsigned char trail = static_cast<unsigned char>(gbk[pos + 1]);
            if (trail < 0x40 || trail == 0x7F || trail == 0xFF)
                length = 1; // not a trail byte: the lead byte stands alone
        }
        std::string piece;
        std::size_t consumed = 0;
        if (converter.convert(gbk.data() + pos, length, piece, consumed) && !piece.empty())
            out += piece;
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
