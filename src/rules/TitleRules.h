#pragma once
// The reseller's title rules: word pairs replaced in their order (the supplier's brand words,
// words the selling platform forbids), the shop's own prefix and suffix, and the platform's
// length limit. Titles are GBK texts; the limit counts as the platform does, a double-byte
// character 2 and any other character 1, and a cut never splits a double-byte character.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace rules {

class ForbiddenWords;

struct WordPair {
    std::string word;        // never empty
    std::string replacement; // empty: the word is removed
};

struct TitleRules {
    std::vector<WordPair> words;
    std::string prefix;
    std::string suffix;
    std::size_t limit = 0; // the longest title, in width units; 0: no limit

    bool leavesTitlesAlone() const;

    // Every pair replaces its word everywhere in the title, one pair after the other; a pair
    // goes over the title once, so a replacement that holds its own word is not replaced
    // again. Then the prefix and the suffix go around it, and a title wider than the limit
    // loses the end of its own part, so the shop's prefix and suffix stay whole; when those
    // alone are wider than the limit, the whole is cut at the limit.
    //
    // With `forbidden` words, they leave the title's own part after the pairs and before the
    // limit, so the limit counts what is left.
    std::string apply(std::string_view title, const ForbiddenWords* forbidden = nullptr) const;
};

// The width of a GBK text as the selling platform counts a title.
std::size_t TitleWidth(std::string_view text);

// The longest start of `text` that is at most `limit` wide, ending between two characters.
std::string CutToWidth(std::string_view text, std::size_t limit);

} // namespace rules
