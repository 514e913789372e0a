/*
 * Holds word and replacement pairs, then finds or replaces them in text, taking the longest
 * matching word at each position. Text is walked one GBK character at a time, so a match can begin
 * only on a character boundary. Pairs come from lines of the form word|replacement read by
 * ParseForbiddenWords, and the built-in UTF-8 list is turned into GBK before use.
 */
#include "rules/ForbiddenWords.h"

#include "text/Gbk.h"
#include "text/TextOps.h"

#include <algorithm>
#include <set>

namespace rules {

// The bytes of resources/options/forbidden_words.txt (UTF-8), built into the program.
extern const char kShippedForbiddenWords[];
extern const std::size_t kShippedForbiddenWordsSize;

// Empty words are dropped, and a repeated word keeps only its first pair; pairs_ stays in input
// order.
ForbiddenWords::ForbiddenWords(std::vector<WordPair> pairs) {
    std::set<std::string> seen;
    for (WordPair& pair : pairs)
        if (!pair.word.empty() && seen.insert(pair.word).second)
            pairs_.push_back(std::move(pair));
    // The stable sort keeps input order among words of equal length, so the earlier one wins a
    // tie.
    byLength_ = pairs_;
    std::stable_sort(byLength_.begin(), byLength_.end(), [](const WordPair& a, const WordPair& b) {
        return a.word.size() > b.word.size();
    });
}

const WordPair* ForbiddenWords::match(std::string_view text, std::size_t pos) const {
    // pos must not pass the end of text; both callers keep it below the size.
    const std::string_view rest = text.substr(pos);
    for (const WordPair& pair : byLength_)
        if (rest.substr(0, pair.word.size()) == pair.word)
            return &pair;
    return nullptr;
}

std::vector<std::string> ForbiddenWords::foundIn(std::string_view text) const {
    std::vector<std::string> found;
    if (empty())
        return found;
    for (std::size_t pos = 0; pos < text.size();) {
        if (const WordPair* pair = match(text, pos)) {
            // Each word is listed once, in order of first appearance.
            if (std::find(found.begin(), found.end(), pair->word) == found.end())
                found.push_back(pair->word);
            // Skipping the whole match means words inside it are not found: with "ab" and "abc" in
            // "abcd", only "abc" is reported.
            pos += pair->word.size();
        } else {
            pos += text::GbkCharLength(text, pos);
        }
    }
    return found;
}

std::string ForbiddenWords::removeFrom(std::string_view text) const {
    if (empty())
        return std::string(text);
    std::string kept;
    kept.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        if (const WordPair* pair = match(text, pos)) {
            // An empty replacement simply deletes the word.
            kept += pair->replacement;
            pos += pair->word.size();
        } else {
            const std::size_t length = text::GbkCharLength(text, pos);
            kept += text.substr(pos, length);
            pos += length;
        }
    }
    return kept;
}

ForbiddenWordLines ParseForbiddenWords(std::string_view bytes) {
    ForbiddenWordLines words;
    // Numbers count every line from 1, blanks and comments included, so badLines point into the
    // file as written.
    std::size_t number = 0;
    for (const std::string_view line : text::SplitLines(bytes)) {
        ++number;
        if (line.empty() || line.front() == '#')
            continue;
        const std::size_t bar = text::FindExact(line, "|");
        // A bar at the very start would make an empty word, so the line is reported as bad.
        if (text::HasControlCharacter(line) || bar == 0) {
            words.badLines.push_back(number);
            continue;
        }
        if (bar == std::string_view::npos)
            words.pairs.push_back({std::string(line), {}});
        else
            words.pairs.push_back(
                {std::string(line.substr(0, bar)), std::string(line.substr(bar + 1))});
    }
    return words;
}

std::string ShippedForbiddenWords() {
    // Converted to GBK so the words match text walked in GBK characters.
    return text::Utf8ToGbk(std::string_view(kShippedForbiddenWords, kShippedForbiddenWordsSize));
}

} // namespace rules
