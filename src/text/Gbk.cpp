#include "text/Gbk.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <mutex>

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

// The GBK form of every character of the Basic Multilingual Plane, in one flat table filled a
// page of 256 code points at a time, each page asked of iconv once, when a text first needs it.
// An entry is 0 when the character has no GBK form, a value below 0x100 for one byte, otherwise
// lead byte * 256 + trail byte; kAskIconv marks a form of another length, converted by iconv
// each time. A page is written under a lock before its flag is set and never changes afterwards,
// so readers that have seen the flag read it without a lock.
constexpr std::uint16_t kAskIconv = 0xFFFF;

class GbkTable {
public:
    // Makes sure the page of code points index * 256 ... index * 256 + 255 is filled.
    void need(std::uint32_t index) {
        if (!ready_[index].load(std::memory_order_acquire))
            fill(index);
    }
    std::uint16_t operator[](std::uint32_t code) const { return entries_[code]; }

private:
    void fill(std::uint32_t index) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (ready_[index].load(std::memory_order_relaxed))
            return;
        Converter& converter = Utf8ToGbkConverter();
        for (std::uint32_t code = index << 8; code < (index + 1) << 8; ++code) {
            if (code < 0x80 || (code >= 0xD800 && code <= 0xDFFF))
                continue; // ASCII never comes here; surrogates are not characters
            char utf8[3];
            std::size_t length = 0;
            if (code < 0x800) {
                utf8[length++] = static_cast<char>(0xC0 | (code >> 6));
            } else {
                utf8[length++] = static_cast<char>(0xE0 | (code >> 12));
                utf8[length++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            }
            utf8[length++] = static_cast<char>(0x80 | (code & 0x3F));
            std::string gbk;
            std::size_t consumed = 0;
            if (!converter.convert(utf8, length, gbk, consumed) || gbk.empty())
                continue;
            const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(gbk[i]); };
            if (gbk.size() == 1 && byte(0) != 0)
                entries_[code] = byte(0);
            else if (gbk.size() == 2 && byte(0) != 0)
                entries_[code] = static_cast<std::uint16_t>(byte(0) << 8 | byte(1));
            else
                entries_[code] = kAskIconv;
        }
        ready_[index].store(true, std::memory_order_release);
    }

    std::mutex mutex_;
    std::atomic<bool> ready_[256] = {};
    std::uint16_t entries_[0x10000] = {};
};

GbkTable& Table() {
    static GbkTable table;
    return table;
}

// Writes the GBK form of the one character utf8[0, length) as iconv gives it, or "?", at `out`;
// returns the position after it.
char* WriteThroughIconv(const char* utf8, std::size_t length, char* out) {
    std::string gbk;
    std::size_t consumed = 0;
    if (Utf8ToGbkConverter().convert(utf8, length, gbk, consumed) && !gbk.empty() &&
        gbk.size() <= length) {
        std::memcpy(out, gbk.data(), gbk.size());
        return out + gbk.size();
    }
    *out = '?';
    return out + 1;
}

} // namespace

std::string Utf8ToGbk(std::string_view utf8) {
    // The GBK text is never longer: ASCII and bad bytes give one byte each, a character of two
    // to four UTF-8 bytes gives at most two GBK bytes.
    std::string out(utf8.size(), '\0');
    char* to = out.data();
    const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* const end = in + utf8.size();
    // The pages of the table this text uses, checked once per call instead of once per
    // character.
    GbkTable& table = Table();
    bool checked[256] = {};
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
                    const int ascii = __builtin_ctzll(high) >> 3;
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
            const std::uint32_t code =
                (in[0] & 0x0Fu) << 12 | (in[1] & 0x3Fu) << 6 | (in[2] & 0x3Fu);
            if (!checked[code >> 8]) {
                table.need(code >> 8);
                checked[code >> 8] = true;
            }
            const std::uint16_t entry = table[code];
            if (entry < 0x100 || entry == kAskIconv)
                break;
            to[0] = static_cast<char>(entry >> 8);
            to[1] = static_cast<char>(entry & 0xFF);
            to += 2;
            in += 3;
        }
        if (in == end || *in < 0x80)
            continue;
        // Any other character, one at a time.
        const std::size_t length =
            Utf8SequenceLength(utf8, reinterpret_cast<const char*>(in) - utf8.data());
        if (length == 0 || length == 4) {
            // An invalid byte, or a character beyond the Basic Multilingual Plane.
            to = length == 0 ? (*to = '?', to + 1)
                             : WriteThroughIconv(reinterpret_cast<const char*>(in), 4, to);
            in += length == 0 ? 1 : 4;
            continue;
        }
        const std::uint32_t code =
            length == 2 ? (in[0] & 0x1Fu) << 6 | (in[1] & 0x3Fu)
                        : (in[0] & 0x0Fu) << 12 | (in[1] & 0x3Fu) << 6 | (in[2] & 0x3Fu);
        table.need(code >> 8);
        const std::uint16_t entry = table[code];
        if (entry >= 0x100 && entry != kAskIconv) {
            to[0] = static_cast<char>(entry >> 8);
            to[1] = static_cast<char>(entry & 0xFF);
            to += 2;
        } else if (entry == 0) {
            *to++ = '?'; // a character without a GBK form
        } else if (entry == kAskIconv) {
            to = WriteThroughIconv(reinterpret_cast<const char*>(in), length, to);
        } else {
            *to++ = static_cast<char>(entry);
        }
        in += length;
    }
    out.resize(to - out.data());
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
        const std::size_t length = GbkCharLength(gbk, pos);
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
