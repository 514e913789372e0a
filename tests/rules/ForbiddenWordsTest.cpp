/*
 * Tests ForbiddenWords, which finds listed GBK words in a title and removes or replaces them, and
 * ParseForbiddenWords, which turns list text into word pairs plus the numbers of the lines it
 * cannot use. Matching prefers the longest word, starts only where a character starts, and reports
 * each word once, in the order it is first met.
 */
#include "rules/ForbiddenWords.h"

#include "text/Gbk.h"

#include <gtest/gtest.h>

using namespace rules;
using namespace text::literals;

namespace {

// Each UTF-8 word becomes a GBK word with an empty replacement, so removeFrom simply deletes it.
ForbiddenWords Words(std::initializer_list<const char*> words) {
    std::vector<WordPair> pairs;
    for (const char* word : words)
        pairs.push_back({text::Utf8ToGbk(word), {}});
    return ForbiddenWords(std::move(pairs));
}

} // namespace

TEST(ForbiddenWords, LongestFirstAndOnlyWhereACharacterStarts) {
    const ForbiddenWords words = Words({"最", "最佳", "第一", "全国第一", "NO.1"});
    struct Case {
        const char* what;
        const char* title;
        const char* kept;
        std::vector<const char*> found;
    } cases[] = {
        {"none", "保温杯 500ml", "保温杯 500ml", {}},
        {"a word inside a longer one goes with it", "全国第一保温杯", "保温杯", {"全国第一"}},
        {"the longer word first", "最佳水杯 最新款", "水杯 新款", {"最佳", "最"}},
        {"each word named once", "第一 第一 第一", "  ", {"第一"}},
        {"ASCII words, case as written", "NO.1 no.1", " no.1", {"NO.1"}},
    };
    // In "最佳水杯 最新款" the two-character word takes the first match and the single character only the
    // second, which is why "最佳" comes before "最" in found.
    for (const Case& c : cases) {
        const std::string title = text::Utf8ToGbk(c.title);
        EXPECT_EQ(text::GbkToUtf8(words.removeFrom(title)), c.kept) << c.what;
        std::vector<std::string> found;
        for (const std::string& word : words.foundIn(title))
            found.push_back(text::GbkToUtf8(word));
        EXPECT_EQ(found, std::vector<std::string>(c.found.begin(), c.found.end())) << c.what;
    }
    // D4D7 and EE53 are two characters; 最 (D7EE) never stands across them.
    const std::string across = "\xD4\xD7\xEE\x53";
    EXPECT_EQ(Words({"最"}).removeFrom(across), across);
    EXPECT_TRUE(Words({"最"}).foundIn(across).empty());
}

TEST(ForbiddenWords, ReplacementsAndRepeatsAsTheListSays) {
    // Two lines name the same word. Only the first line and its replacement are kept, so the word
    // is replaced instead of removed.
    const ForbiddenWords words({{"顶级"_gbk, "优质"_gbk}, {"顶级"_gbk, ""}, {"极品"_gbk, ""}});
    ASSERT_EQ(words.pairs().size(), 2u); // the repeat keeps its first line
    EXPECT_EQ(words.removeFrom("顶级极品茶"_gbk), "优质茶"_gbk);
    EXPECT_TRUE(ForbiddenWords().foundIn("最"_gbk).empty());
}

TEST(ForbiddenWords, ParsedLinesWithHeadingsEmptyLinesAndBadLines) {
    const ForbiddenWordLines lines =
        ParseForbiddenWords("# 极限用语\r\n最|\r\n\r\n顶级|优质\n第一\n|空\n坏\t行|\n"_gbk);
    ASSERT_EQ(lines.pairs.size(), 3u);
    EXPECT_EQ(lines.pairs[0].word, "最"_gbk);
    EXPECT_EQ(lines.pairs[0].replacement, "");
    EXPECT_EQ(lines.pairs[1].replacement, "优质"_gbk);
    EXPECT_EQ(lines.pairs[2].word, "第一"_gbk); // a line without "|" is a word that goes
    EXPECT_EQ(lines.badLines, (std::vector<std::size_t>{6, 7}));
}

TEST(ForbiddenWords, TheShippedListCoversEveryCategory) {
    // The shipped list must parse with no bad line, and each sample word must be found as exactly
    // itself.
    const ForbiddenWordLines lines = ParseForbiddenWords(ShippedForbiddenWords());
    EXPECT_TRUE(lines.badLines.empty());
    const ForbiddenWords words(lines.pairs);
    for (const char* word :
         {"最", "最佳", "第一", "唯一", "国家级", "世界级", "顶级", "极品", "保证", "治愈", "特供"})
        EXPECT_EQ(words.foundIn(text::Utf8ToGbk(word)),
                  std::vector<std::string>{text::Utf8ToGbk(word)})
            << word;
}
