/*
 * Tests TitleRules::apply, which runs the replacement pairs in order, then optional forbidden
 * words, adds the prefix and suffix, and cuts the whole to a display width. It also tests
 * TitleWidth and CutToWidth, which count a double-byte GBK character as 2 and a single byte as 1
 * and cut only between characters.
 */
#include "rules/TitleRules.h"

#include "rules/ForbiddenWords.h"

#include "text/Gbk.h"

#include <gtest/gtest.h>

using namespace rules;
using namespace text::literals;

namespace {

// The rules with UTF-8 texts turned into GBK.
TitleRules Rules(std::vector<std::pair<const char*, const char*>> pairs, const char* prefix = "",
                 const char* suffix = "", std::size_t limit = 0) {
    TitleRules rules;
    for (const auto& [word, replacement] : pairs)
        rules.words.push_back({text::Utf8ToGbk(word), text::Utf8ToGbk(replacement)});
    rules.prefix = text::Utf8ToGbk(prefix);
    rules.suffix = text::Utf8ToGbk(suffix);
    rules.limit = limit;
    return rules;
}

} // namespace

TEST(TitleRules, PairsInOrderThenPrefixSuffixAndLimit) {
    struct Case {
        const char* what;
        TitleRules rules;
        const char* title;
        const char* expected;
    } cases[] = {
        {"nothing set", {}, "新款 保温杯", "新款 保温杯"},
        {"replace and remove", Rules({{"厂家直销", ""}, {"保温杯", "水杯"}}),
         "厂家直销保温杯 保温杯", "水杯 水杯"},
        {"pairs apply in order", Rules({{"A", "B"}, {"B", "C"}}), "AB", "CC"},
        // A removed word takes one of its spaces along: never a double space, never an edge.
        {"removed between spaces", Rules({{"包邮", ""}}), "新款 包邮 保温杯", "新款 保温杯"},
        {"removed at the start", Rules({{"包邮", ""}}), "包邮 保温杯", "保温杯"},
        {"removed at the end", Rules({{"包邮", ""}}), "保温杯 包邮", "保温杯"},
        {"removed twice", Rules({{"包邮", ""}}), "包邮 新款 包邮 杯", "新款 杯"},
        {"removed inside a word", Rules({{"包邮", ""}}), "新款包邮杯", "新款杯"},
        {"other spaces stay", Rules({{"包邮", ""}}), "新款  杯 包邮", "新款  杯"},
        {"a replacement holding its word is applied once", Rules({{"杯", "杯杯"}}), "杯子杯",
         "杯杯子杯杯"},
        {"prefix and suffix", Rules({}, "【包邮】", " 现货"), "保温杯", "【包邮】保温杯 现货"},
        {"limit counts a Chinese character 2", Rules({}, "", "", 6), "保温杯子", "保温杯"},
        {"limit never cuts inside a character", Rules({}, "", "", 5), "ab保温杯", "ab保"},
        {"ASCII counts 1", Rules({}, "", "", 4), "abcdef", "abcd"},
        {"within the limit stays whole", Rules({}, "", "", 60), "保温杯", "保温杯"},
        {"prefix and suffix stay whole, the title is cut", Rules({}, "【新】", "!", 11),
         "保温杯子水壶", "【新】保温!"},
        {"prefix and suffix alone too wide: all is cut", Rules({}, "【新款】", "", 5), "保温杯",
         "【新"},
        {"pairs come before the cut", Rules({{"304不锈钢", "钢"}}, "", "", 8), "304不锈钢保温杯",
         "钢保温杯"},
    };
    // Worked cases: "AB" becomes "BB" after the first pair and "CC" after the second. With limit
    // 11, "【新】" and "!" take 7, which leaves 4 for "保温". With limit 5, "【新" is 4 wide, and the
    // next character would make it 6.
    for (const Case& c : cases)
        EXPECT_EQ(text::GbkToUtf8(c.rules.apply(text::Utf8ToGbk(c.title))), c.expected) << c.what;
}

TEST(TitleRules, AWordMatchesWholeCharactersOnly) {
    // "水杯" is CB AE B1 AD: the bytes AE B1 across the two characters are no word of it.
    TitleRules rules;
    rules.words.push_back({"\xAE\xB1", "X"});
    EXPECT_EQ(rules.apply("水杯"_gbk), "水杯"_gbk);
}

TEST(TitleRules, WidthAndCutAtCharacterBoundaries) {
    const std::string title = "a保b温"_gbk; // widths 1, 2, 1, 2
    EXPECT_EQ(TitleWidth(title), 6u);
    // Limit 2 yields only "a" because 保 would bring the width to 3. A limit of 0 leaves nothing.
    const std::pair<std::size_t, std::string> cuts[] = {
        {0, ""},         {1, "a"},        {2, "a"},   {3, "a保"_gbk},
        {4, "a保b"_gbk}, {5, "a保b"_gbk}, {6, title}, {99, title},
    };
    for (const auto& [limit, expected] : cuts)
        EXPECT_EQ(CutToWidth(title, limit), expected) << limit;
    // A stray lead byte at the end is a character of its own, width 1.
    EXPECT_EQ(CutToWidth("ab\xB1", 3), "ab\xB1");
}

TEST(TitleRules, OnlyTheEmptyRulesLeaveTitlesAlone) {
    // Any pair, prefix, suffix or non-zero limit counts as a change.
    EXPECT_TRUE(TitleRules{}.leavesTitlesAlone());
    EXPECT_FALSE(Rules({{"a", "b"}}).leavesTitlesAlone());
    EXPECT_FALSE(Rules({}, "x").leavesTitlesAlone());
    EXPECT_FALSE(Rules({}, "", "x").leavesTitlesAlone());
    EXPECT_FALSE(Rules({}, "", "", 60).leavesTitlesAlone());
}

TEST(TitleRules, ForbiddenWordsGoAfterThePairsAndBeforeTheLimit) {
    TitleRules rules;
    rules.words = {{"厂家"_gbk, "最好"_gbk}};
    rules.prefix = "【店】"_gbk;
    rules.limit = 14;
    // "【店】" is 6 wide, so with limit 14 the forbidden pass leaves "保温杯子", whose width of 8 fits
    // exactly. Without that pass, "最好第一" takes up those 8 instead.
    const ForbiddenWords forbidden({{"最好"_gbk, ""}, {"第一"_gbk, ""}});
    // The pair brings a forbidden word in, and it goes; the limit counts what is left.
    EXPECT_EQ(rules.apply("厂家第一保温杯子"_gbk, &forbidden), "【店】保温杯子"_gbk);
    EXPECT_EQ(rules.apply("厂家第一保温杯子"_gbk), "【店】最好第一"_gbk);
}
