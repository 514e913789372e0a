/*
 * Implements the shared GBK text operations on top of one character-aware search, Find, which
 * steps through the text by GbkCharLength so that a match can start only where a character starts.
 * When case matters it runs a fast byte search and then checks the boundary; when case is ignored
 * it compares the needle at each character start through MatchesAt. FindNoCase and FindExact are
 * its two modes, and TextBetween and ReplaceAll build on them, so their markers are found only at
 * character boundaries too. The trimming, line splitting, escaping and number reading work on
 * their own, and nothing keeps state between calls.
 */
#include "text/TextOps.h"

#include "text/Gbk.h"

#include <charconv>

namespace text {
namespace {

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsHalfWidthSpace(char c) {
    return c == ' ';
}

// In GBK every byte of a double-byte character is 0x40 or above, so none of these four bytes can
// sit inside one, and the byte-wise scans in TrimWhiteSpace and ReadNumber never split a
// character.
bool IsWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Compares needle with text at pos, character by character of the text: a single-byte
// character with ASCII letters folded when asked, a double-byte character exactly (its trail
// byte may look like a letter, but it is no letter).
bool MatchesAt(std::string_view text, std::size_t pos, std::string_view needle, bool foldCase) {
    // Find's loop keeps pos below text.size(), so this subtraction cannot wrap, and a needle
    // longer than what is left fails at once.
    if (text.size() - pos < needle.size())
        return false;
    for (std::size_t i = 0; i < needle.size();) {
        // i moves by the text's character lengths, so it can pass needle.size() when the needle
        // ends inside a double-byte character, and the loop then ends.
        const std::size_t length = GbkCharLength(text, pos + i);
        // For a double-byte character, the text side is cut to what is left of the needle. So a
        // needle "ab" plus a lead byte L, set against the text "ab" L T, compares L with L and
        // matches.
        if (length == 1) {
            const char a = text[pos + i];
            const char b = needle[i];
            // Both sides are folded, so 'A' in the needle matches 'a' in the text and the other
            // way round; with foldCase false only equal bytes pass.
            if (a != b && !(foldCase && LowerAscii(a) == LowerAscii(b)))
                return false;
        } else if (text.substr(pos + i, length).substr(0, needle.size() - i) !=
                   needle.substr(i, length)) {
            return false; // a needle may end inside a character, as in the exact search
        }
        i += length;
    }
    return true;
}

std::size_t Find(std::string_view text, std::string_view needle, std::size_t from, bool foldCase) {
    // A start at or past the end finds nothing, even for an empty needle.
    if (from >= text.size())
        return std::string_view::npos;
    if (!foldCase) {
        // Fast byte search for candidates, then a check that the candidate starts a character.
        std::size_t boundary = from;
        for (std::size_t pos = from;;) {
            // text.find sees only bytes, so a hit may fall on the trail byte of a double-byte
            // character.
            std::size_t hit = text.find(needle, pos);
            if (hit == std::string_view::npos)
                return hit;
            // boundary is kept across candidates and only moves forward, so walking the characters
            // costs one pass over the text in all. It stops at the first character start at or
            // past hit.
            while (boundary < hit)
                boundary += GbkCharLength(text, boundary);
            if (boundary == hit)
                return hit;
            // A boundary past hit means hit is a trail byte, so the search goes on from the next
            // byte.
            pos = hit + 1;
        }
    }
    // On the case-folding path every character start is tried, which costs up to the text length
    // times the needle length.
    for (std::size_t pos = from; pos < text.size(); pos += GbkCharLength(text, pos)) {
        if (MatchesAt(text, pos, needle, foldCase))
            return pos;
    }
    return std::string_view::npos;
}

} // namespace

std::string TrimSpaces(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    for (;;) {
        // Only whole spaces are stepped over at the front, so begin needs no walk over characters.
        if (begin < end && IsHalfWidthSpace(text[begin]))
            ++begin;
        else if (end - begin >= 2 && text.substr(begin, 2) == kFullWidthSpace)
            begin += 2;
        else
            break;
    }
    // At the end, a full-width space counts only when its first byte starts a character, so
    // that the trail byte of another character followed by 0xA1 0xA1 is never cut.
    std::size_t lastBoundaryEnd = begin;
    std::size_t trimmedEnd = begin;
    // trimmedEnd is the end of the last character that is not a space. For example "ab", a space
    // and a full-width space give "ab", and a text of spaces alone gives an empty string.
    for (std::size_t pos = begin; pos < end;) {
        std::size_t length = GbkCharLength(text, pos);
        bool space = (length == 1 && IsHalfWidthSpace(text[pos])) ||
                     (length == 2 && text.substr(pos, 2) == kFullWidthSpace);
        pos += length;
        lastBoundaryEnd = pos;
        if (!space)
            trimmedEnd = lastBoundaryEnd;
    }
    return std::string(text.substr(begin, trimmedEnd - begin));
}

std::string TrimWhiteSpace(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsWhiteSpace(text[begin]))
        ++begin;
    while (end > begin && IsWhiteSpace(text[end - 1]))
        --end;
    return std::string(text.substr(begin, end - begin));
}

std::size_t FindNoCase(std::string_view text, std::string_view needle, std::size_t from) {
    return Find(text, needle, from, true);
}

std::size_t FindExact(std::string_view text, std::string_view needle, std::size_t from) {
    return Find(text, needle, from, false);
}

std::string TextBetween(std::string_view text, std::string_view left, std::string_view right) {
    // This is converted from UTF-8 once, on first use, because the texts searched are GBK.
    static const std::string kQuoteMarker = Utf8ToGbk("#引号");
    const std::string leftMarker = ReplaceAll(left, kQuoteMarker, "\"");
    const std::string rightMarker = ReplaceAll(right, kQuoteMarker, "\"");
    // An empty left marker is found at 0 when the text is not empty.
    std::size_t leftPos = FindNoCase(text, leftMarker);
    if (leftPos == std::string_view::npos)
        return {};
    std::size_t start = leftPos + leftMarker.size();
    std::string_view rest = text.substr(start);
    // rightPos counts from start. An empty right marker gives an empty result, not the rest of the
    // text.
    std::size_t rightPos = rightMarker.empty() ? 0 : FindNoCase(rest, rightMarker);
    if (rightPos == std::string_view::npos)
        return {};
    return std::string(rest.substr(0, rightPos));
}

std::string ReplaceAll(std::string_view text, std::string_view find, std::string_view replacement) {
    if (find.empty())
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    for (;;) {
        // Going on from hit + find.size() keeps the occurrences from overlapping: "aaa" with find
        // "aa" and replacement "b" gives "ba".
        std::size_t hit = FindExact(text, find, pos);
        if (hit == std::string_view::npos)
            break;
        out.append(text.data() + pos, hit - pos);
        out.append(replacement);
        pos = hit + find.size();
    }
    out.append(text.data() + pos, text.size() - pos);
    return out;
}

std::string ToLowerAscii(std::string_view text) {
    std::string out(text);
    // Only the first byte of each character reaches LowerAscii. A GBK lead byte is 0x81 or higher
    // and never changes, so only single-byte letters fold, unlike LowerAsciiBytes, which folds
    // every byte.
    for (std::size_t pos = 0; pos < out.size(); pos += GbkCharLength(out, pos))
        out[pos] = LowerAscii(out[pos]);
    return out;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    // For example "a\r\nb\n" gives "a" and "b", "\n" gives one empty line, and an empty text gives
    // no lines.
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t lineFeed = text.find('\n', start);
        const std::size_t end = lineFeed == std::string_view::npos ? text.size() : lineFeed;
        std::string_view line = text.substr(start, end - start);
        // Only a CR just before the LF, or at the very end, is dropped; "a\rb" keeps its CR.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        start = lineFeed == std::string_view::npos ? text.size() : lineFeed + 1;
    }
    return lines;
}

bool HasControlCharacter(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return true;
    return false;
}

std::string EscapeMarkup(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    // Going byte by byte is enough: all four escaped characters are below 0x40, so none can be a
    // trail byte.
    for (char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

std::string PageText(std::string_view bytes) {
    std::string out(bytes);
    // The length stays the same, so positions in the result line up with the fetched bytes.
    for (char& c : out)
        if (c == '\0')
            c = ' ';
    return out;
}

long long ReadNumber(std::string_view text) {
    std::size_t pos = 0;
    // Tabs, CR and LF are skipped as well, not only spaces.
    while (pos < text.size() && IsWhiteSpace(text[pos]))
        ++pos;
    bool negative = false;
    // The sign is read here because from_chars takes no leading '+'; the digits are read as a
    // positive value and negated at the end.
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
        negative = text[pos] == '-';
        ++pos;
    }
    long long value = 0;
    auto [end, error] = std::from_chars(text.data() + pos, text.data() + text.size(), value);
    // For example "  -12px" reads -12, while "- 5" reads 0 because from_chars finds no digit at
    // the space.
    if (error != std::errc() || end == text.data() + pos)
        return 0;
    return negative ? -value : value;
}

} // namespace text
