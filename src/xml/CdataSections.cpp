#include "xml/CdataSections.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace xml {
namespace {

constexpr std::string_view kSectionStart = "<![CDATA[";
constexpr std::string_view kSectionEnd = "]]>";
constexpr int kRandomDraws = 100;
// Above this many five-letter markers in the text, a bit set beats a sorted list.
constexpr std::size_t kBitSetFrom = 4096;

bool IsCapital(char c) {
    return c >= 'A' && c <= 'Z';
}

std::uint64_t Power26(std::size_t letters) {
    std::uint64_t value = 1;
    for (std::size_t i = 0; i < letters; ++i)
        value *= 26;
    return value;
}

// Calls `found` with the number (letters read in base 26) of every marker of `letters` letters
// in `text`.
template <typename Found>
void ForEachMarker(std::string_view text, std::size_t letters, Found found) {
    const char* end = text.data() + text.size();
    for (const char* at = text.data(); at < end;) {
        at = static_cast<const char*>(std::memchr(at, '@', end - at));
        if (at == nullptr)
            break;
        ++at;
        if (static_cast<std::size_t>(end - at) < letters)
            break;
        std::uint64_t code = 0;
        std::size_t i = 0;
        while (i < letters && IsCapital(at[i])) {
            code = code * 26 + static_cast<std::uint64_t>(at[i] - 'A');
            ++i;
        }
        if (i == letters)
            found(code);
    }
}

std::string MarkerText(std::uint64_t code, std::size_t letters) {
    std::string marker(letters + 1, '@');
    for (std::size_t i = letters; i > 0; --i) {
        marker[i] = static_cast<char>('A' + code % 26);
        code /= 26;
    }
    return marker;
}

// The five-letter markers present in a text: a sorted list while they are few, a bit set
// beyond that.
class MarkerSet {
public:
    MarkerSet(std::string_view text, std::size_t letters) : codes_(Power26(letters)) {
        ForEachMarker(text, letters, [this](std::uint64_t code) { add(code); });
        std::sort(sorted_.begin(), sorted_.end());
    }

    bool contains(std::uint64_t code) const {
        if (!bits_.empty())
            return (bits_[code / 64] >> (code % 64)) & 1;
        return std::binary_search(sorted_.begin(), sorted_.end(), code);
    }

    // The first free code at or after `from`, going round once; false when all are taken.
    bool nextFree(std::uint64_t from, std::uint64_t& code) const {
        for (std::uint64_t step = 0; step < codes_; ++step) {
            const std::uint64_t candidate = (from + step) % codes_;
            if (!bits_.empty() && candidate % 64 == 0 &&
                bits_[candidate / 64] == ~std::uint64_t{0}) {
                step += 63; // the whole word is taken
                continue;
            }
            if (!contains(candidate)) {
                code = candidate;
                return true;
            }
        }
        return false;
    }

private:
    void add(std::uint64_t code) {
        if (bits_.empty()) {
            sorted_.push_back(code);
            if (sorted_.size() < kBitSetFrom)
                return;
            bits_.assign((codes_ + 63) / 64, 0);
            for (std::uint64_t listed : sorted_)
                bits_[listed / 64] |= std::uint64_t{1} << (listed % 64);
            std::vector<std::uint64_t>().swap(sorted_);
            return;
        }
        bits_[code / 64] |= std::uint64_t{1} << (code % 64);
    }

    std::uint64_t codes_; // how many markers of this length there are
    std::vector<std::uint64_t> sorted_;
    std::vector<std::uint64_t> bits_;
};

// Every five-letter marker occurs: the first free marker of six letters or more. A text of n
// bytes holds at most n / 7 six-letter markers, so the search ends with few letters.
std::string LongerMarker(std::string_view text, std::size_t taken) {
    for (std::size_t letters = taken + 1;; ++letters) {
        std::vector<std::uint64_t> codes;
        ForEachMarker(text, letters, [&codes](std::uint64_t code) { codes.push_back(code); });
        std::sort(codes.begin(), codes.end());
        codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
        if (codes.size() >= Power26(letters))
            continue;
        std::uint64_t free = 0;
        while (free < codes.size() && codes[free] == free)
            ++free;
        return MarkerText(free, letters);
    }
}

// The first "<![CDATA[" at or after `pos`. Only a "<" followed by "!" can start one, and the
// pairs are looked for sixteen bytes at a time, so the many other "<" of a document cost little.
std::size_t FindSectionStart(std::string_view text, std::size_t pos) {
    const char* const data = text.data();
    const char* at = data + pos;
    const char* const end = data + text.size();
    const auto startsHere = [&](const char* p) {
        return static_cast<std::size_t>(end - p) >= kSectionStart.size() &&
               std::memcmp(p, kSectionStart.data(), kSectionStart.size()) == 0;
    };
#if defined(__SSE2__)
    const __m128i open = _mm_set1_epi8('<');
    const __m128i bang = _mm_set1_epi8('!');
    while (end - at >= 17) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
        unsigned pairs = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi8(first, open), _mm_cmpeq_epi8(second, bang))));
        while (pairs != 0) {
            const char* candidate = at + __builtin_ctz(pairs);
            if (startsHere(candidate))
                return candidate - data;
            pairs &= pairs - 1;
        }
        at += 16;
    }
#endif
    for (; at < end; ++at)
        if (*at == '<' && startsHere(at))
            return at - data;
    return std::string_view::npos;
}

} // namespace

std::string ChooseCdataMarker(std::string_view text, std::minstd_rand& generator,
                              std::size_t letters) {
    const MarkerSet present(text, letters);
    std::uniform_int_distribution<std::uint64_t> draw(0, Power26(letters) - 1);
    std::uint64_t code = 0;
    for (int i = 0; i < kRandomDraws; ++i) {
        code = draw(generator);
        if (!present.contains(code))
            return MarkerText(code, letters);
    }
    if (present.nextFree(code, code))
        return MarkerText(code, letters);
    return LongerMarker(text, letters);
}

std::vector<CdataSection> FindCdataSections(std::string_view text) {
    std::vector<CdataSection> sections;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t begin = FindSectionStart(text, pos);
        if (begin == std::string_view::npos)
            break;
        const std::size_t contentBegin = begin + kSectionStart.size();
        const std::size_t close = text.find(kSectionEnd, contentBegin);
        if (close == std::string_view::npos)
            break;
        sections.push_back(
            {begin, close + kSectionEnd.size(), text.substr(contentBegin, close - contentBegin)});
        pos = close + kSectionEnd.size();
    }
    return sections;
}

std::string ReplaceCdataSections(std::string_view text, const std::vector<CdataSection>& sections,
                                 std::string_view marker, std::vector<std::size_t>& standIns) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    std::size_t number = 0;
    for (const CdataSection& section : sections) {
        out.append(text.data() + pos, section.begin - pos);
        standIns.push_back(out.size());
        out.append(marker);
        out += '.';
        out.append(std::to_string(++number));
        out += ',';
        pos = section.end;
    }
    out.append(text.data() + pos, text.size() - pos);
    return out;
}

} // namespace xml
