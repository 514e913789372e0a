/*
 * Tests text::LazyPattern differentially against Boost.Regex. Random texts built from pieces of
 * the patterns' literals are matched by both engines, and every match and its sub-matches must
 * agree. BoostMatches sets case-insensitive, dot-matches-newline Perl syntax. LazyMatches passes a
 * lowercased copy of the text along with the original. The last test checks which pattern shapes
 * the constructor refuses and how many groups it counts.
 */
#include "text/LazyPattern.h"

#include <boost/regex.hpp>
#include <gtest/gtest.h>

#include <locale>
#include <random>
#include <stdexcept>

using text::LazyPattern;

namespace {

// What a backtracking engine finds: every match from left to right, each with its sub-matches.
std::vector<std::vector<std::string>> BoostMatches(const std::string& pattern,
                                                   const std::string& text) {
    boost::regex regex;
    // The classic locale keeps Boost's case folding independent of the machine's locale settings.
    regex.imbue(std::locale::classic());
    // icase and mod_s (a dot also matches newlines) are the semantics LazyPattern's results are
    // compared against.
    regex.assign(pattern, boost::regex::perl | boost::regex::icase | boost::regex::mod_s);
    std::vector<std::vector<std::string>> matches;
    for (boost::sregex_iterator it(text.begin(), text.end(), regex), end; it != end; ++it) {
        std::vector<std::string> subs;
        // Index 0, the whole match, is skipped, so only the sub-matches are compared.
        for (std::size_t i = 1; i < it->size(); ++i)
            subs.push_back((*it)[i].str());
        matches.push_back(subs);
    }
    return matches;
}

std::vector<std::vector<std::string>> LazyMatches(const std::string& pattern,
                                                  const std::string& text) {
    // The lowercased copy is made once per text and handed to searchAll together with the
    // original.
    const std::string lower = text::LowerAsciiBytes(text);
    std::vector<std::vector<std::string>> matches;
    for (const LazyPattern::SubMatches& found : LazyPattern(pattern).searchAll(text, lower))
        matches.push_back(std::vector<std::string>(found.begin(), found.end()));
    return matches;
}

// The listing pages' patterns, and a few of the same shapes that stress overlapping literals.
const std::vector<std::string> kPatterns = {
    "class=title.*? href=\"(.*?)\" target=_blank>(.*?)</A>.*?\r\n<DIV class=attributes",
    "class=title [\\s\\S]*? href=\"(.*?)\" target=_blank>(.*?)</A>.*?\r\n<DIV class=attributes>",
    "\n<div class=\"image\">\\s*?<a href=\"(.*?)\" title=\"(.*?)\" target=\"_blank\">",
    "<a class=\"item-name\" .*? href=\".*?id=(.*?)\" target=\"_blank\">(.*?)</a>",
    "\">&yen;</span>\n        \t<em>(.*?)</em>",
    "aa(.*?)aab.*?ab(.*?)b",
    "a\\s*?b(.*?)ba",
};

// Pieces of the patterns' literals in both letter cases, so that random texts hold many
// partial and overlapping occurrences.
const std::vector<std::string> kPieces = {
    "class=title",
    "CLASS=TITLE ",
    " href=\"",
    "\" target=_blank>",
    "</A>",
    "</a>",
    "\r\n<DIV class=attributes",
    ">",
    "\n<div class=\"image\">",
    "<a href=\"",
    "\" title=\"",
    "\" target=\"_blank\">",
    "<a class=\"item-name\" ",
    "id=",
    "\">&yen;</span>\n        \t<em>",
    "</em>",
    " ",
    "\n",
    "\t",
    "x",
    "\xA3\xA4",
    "a",
    "aa",
    "b",
    "ab",
    "aab",
    "ba",
    "\"",
};

} // namespace

TEST(LazyPattern, FindsWhatABacktrackingEngineFinds) {
    // A fixed seed makes every run generate the same texts, so a failure can be reproduced.
    std::mt19937 random(20261215);
    std::uniform_int_distribution<std::size_t> piece(0, kPieces.size() - 1);
    // From 0 to 40 pieces per text, so empty texts are tested too.
    std::uniform_int_distribution<int> length(0, 40);
    // 3000 rounds against 7 patterns make 21,000 comparisons.
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        for (int i = length(random); i > 0; --i)
            text += kPieces[piece(random)];
        // ASSERT stops at the first mismatch and prints the pattern and text that caused it.
        for (const std::string& pattern : kPatterns)
            ASSERT_EQ(LazyMatches(pattern, text), BoostMatches(pattern, text))
                << "pattern: " << pattern << "\ntext: " << text;
    }
}

TEST(LazyPattern, RefusesWhatItCannotMatchInLinearTime) {
    // Each shape listed, including the empty pattern, must make the constructor throw
    // invalid_argument.
    for (const char* pattern : {"a(b|c)d", "a.*b", "(.*?)a", "a.*?", "a.*?.*?b", "a.+?b",
                                "a.*?b\\s*?c", "a\\s*? b", "a[^x]*?b", ""})
        EXPECT_THROW(LazyPattern{pattern}, std::invalid_argument) << pattern;
    // Only parenthesised lazy parts count as groups: the bare .*? between b and c adds none, so
    // the count is 2.
    EXPECT_EQ(LazyPattern("a(.*?)b.*?c(.*?)d").groups(), 2u);
}
