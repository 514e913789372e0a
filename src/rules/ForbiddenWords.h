#pragma once
// The words a selling platform penalises in a listing (the absolute terms of advertising law:
// highest degree, "first / only", national or world level, guarantees, medical claims). The
// list is kept as lines of word|replacement like the title word pairs, with an empty
// replacement for a word that simply goes; lines starting with "#" head a category. Texts are
// GBK, and a word is found only where a character starts, never inside a double-byte one.

#include "rules/TitleRules.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace rules {

class ForbiddenWords {
public:
    ForbiddenWords() = default;
    // Repeated words keep their first line; the longest words are tried first, so a word
    // inside a longer one never breaks the longer one up.
    explicit ForbiddenWords(std::vector<WordPair> pairs);

    bool empty() const { return byLength_.empty(); }
    // The words as the list gives them, repeats left out, in their order.
    const std::vector<WordPair>& pairs() const { return pairs_; }

    // The distinct words that `text` carries, in the order they first stand in it.
    std::vector<std::string> foundIn(std::string_view text) const;
    // `text` with every word replaced, in one pass from left to right.
    std::string removeFrom(std::string_view text) const;

private:
    // The pair of the longest word that starts at `pos`, or none.
    const WordPair* match(std::string_view text, std::size_t pos) const;

    std::vector<WordPair> pairs_;
    std::vector<WordPair> byLength_;
};

struct ForbiddenWordLines {
    std::vector<WordPair> pairs;
    std::vector<std::size_t> badLines; // 1-based numbers of the lines left out
};

// Lines end at LF, a CR before it is dropped; empty lines and lines starting with "#" are
// passed over. A line without "|" is a word that goes; a line with a control character or an
// empty word is left out.
ForbiddenWordLines ParseForbiddenWords(std::string_view bytes);

// The list the program comes with (GBK), written out beside the options file when the shop
// owner first saves the settings.
std::string ShippedForbiddenWords();

} // namespace rules
