#pragma once
// Patterns of the few shapes the listing pages need, matched in time linear in the page: fixed
// texts joined by lazy gaps. Written in the regular-expression notation, such a pattern is a
// literal, then any number of gaps each followed by a literal; a gap is ".*?" or "[\s\S]*?"
// (any text, line breaks included), "(.*?)" (the same, captured as the next sub-match) or
// "\s*?" (white space only, allowed before the first gap of any text). No other
// pattern-language character may appear.
//
// The matches are exactly those a backtracking Perl-style engine gives for the same pattern
// with letter case ignored and "." matching line breaks, searched from left to right, each
// search continuing after the end of the previous match. Each literal after a gap of any text
// is its first occurrence after the text before it: whenever any later occurrence completes a
// match, the first one does too. So a match is a chain of forward searches, and the searches
// of one literal never go back over a stretch of the page they have already looked at.
//
// Matching is byte-wise, ASCII letters without regard to case (the bytes of a double-byte
// character are compared as bytes), as a byte-wise engine in the classic locale does.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace text {

// The first occurrence of a fixed text at or after a position, for a caller whose positions
// mostly move forward: an answer stays valid for every later position up to it, so a run of
// positions that keep moving forward costs one pass over the text in all.
class ForwardFinder {
public:
    // `text` and `needle` must outlive the finder; `needle` must not be empty.
    ForwardFinder(std::string_view text, std::string_view needle) : text_(text), needle_(needle) {}

    // The position of the first occurrence at or after `from`, or npos.
    std::size_t find(std::size_t from);

private:
    std::string_view text_;
    std::string_view needle_;
    bool asked_ = false;
    std::size_t from_ = 0;                       // the last search started here
    std::size_t found_ = std::string_view::npos; // and found this
};

class LazyPattern {
public:
    // The sub-matches of one match, in the order of their groups, as parts of the searched text.
    using SubMatches = std::vector<std::string_view>;

    // Throws std::invalid_argument for a pattern outside the shapes above.
    explicit LazyPattern(std::string_view pattern);

    std::size_t groups() const { return groups_; }

    // Every match in `text`, from left to right. `lowerText` is `text` with its ASCII letters
    // lower-cased byte by byte (the same length), shared by several patterns over one page.
    std::vector<SubMatches> searchAll(std::string_view text, std::string_view lowerText) const;

private:
    enum class Gap {
        None,   // the first literal
        Any,    // any text, the shortest that lets the rest match
        Spaces, // white space only
    };
    struct Step {
        Gap gap = Gap::None;
        int group = -1;      // the sub-match the gap before the literal fills; -1: none
        std::string literal; // lower case
    };

    std::vector<Step> steps_;
    std::size_t groups_ = 0;
};

// `text` with every ASCII letter lower-cased byte by byte, the bytes of double-byte characters
// included (as a byte-wise matcher folds them).
std::string LowerAsciiBytes(std::string_view text);

} // namespace text
