#include "text/TextOps.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>

using namespace text;
using namespace text::literals;

TEST(TextOps, TrimSpaces) {
    struct Case {
        std::string input, expected;
    } cases[] = {
        {"", ""},
        {"   ", ""},
        {"  abc  ", "abc"},
        {"\xA1\xA1 abc \xA1\xA1", "abc"}, // full-width spaces at both ends
        {"\xA1\xA1\xA1\xA1", ""},
        {"\tabc\t", "\tabc\t"}, // tabs are not spaces here
        {"中 文", "中 文"},
        {"a\xA1", "a\xA1"}, // truncated lead byte stays
        // 0xB0 0xA1 is one character; its trail byte must not pair with the next 0xA1.
        {"\xB0\xA1\xA1", "\xB0\xA1\xA1"},
        {"\xB0\xA1\xA1\xA1", "\xB0\xA1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrimSpaces(c.input), c.expected) << c.input;
}

TEST(TextOps, TextBetween) {
    struct Case {
        std::string text, left, right, expected;
    } cases[] = {
        {"offer_id:\"123\",", "offer_id:\"", "\",", "123"},
        {"OFFER_ID:\"123\",", "offer_id:\"", "\",", "123"}, // ASCII case ignored
        {"a=\"x\";", "a=#引号"_gbk, "#引号"_gbk, "x"},      // "#引号" is a quote
        {"<title>T</title>", "<title>", "</title>", "T"},
        {"<title></title>", "<title>", "</title>", ""},
        {"no marker", "<title>", "</title>", ""},
        {"<title>unclosed", "<title>", "</title>", ""},
        {"abc", "", "c", "ab"}, // empty left: start
        {"", "", "c", ""},      // empty text
        {"abc", "a", "", ""},   // empty right
        {"xAyBz", "a", "b", "y"},
        {"x=1&y=2&", "y=", "&", "2"},
        // The right marker is searched only after the left one.
        {"]a[b]", "[", "]", "b"},
        // A double-byte character whose trail byte looks like the marker is never split.
        {"\xB0\x5B"
         "ab]",
         "[", "]", ""},
        {"共搜索到<em>12</span></em>个"_gbk, "共搜索到<em>"_gbk, "</span></em>"_gbk, "12"},
        // Chinese compared exactly: a different character does not match.
        {"共搜到<em>12</em>"_gbk, "共搜索到<em>"_gbk, "</em>"_gbk, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextBetween(c.text, c.left, c.right), c.expected)
            << c.text << " | " << c.left << " | " << c.right;
}

TEST(TextOps, FindRespectsCharacterBoundaries) {
    const std::string text = "\xB0\x41"
                             "A"; // a character whose trail byte is 'A', then 'A'
    EXPECT_EQ(FindExact(text, "A"), 2u);
    EXPECT_EQ(FindNoCase(text, "a"), 2u);
    EXPECT_EQ(ReplaceAll(text, "A", "b"), "\xB0\x41"
                                          "b");
    EXPECT_EQ(FindExact("abc", "c", 3), std::string::npos);
}

TEST(TextOps, CharacterLengthNeedsARealTrailByte) {
    struct Case {
        std::string text;
        std::size_t expected;
    } cases[] = {
        {"\xB0\xA1", 2}, {"\x81\x40", 2}, {"\xFE\xFE", 2}, {"\x81\x7E", 2},
        {"\x81\x80", 2}, {"a", 1},        {"\x81", 1},     {"\x80\x40", 1},
        {"\xFF\x40", 1}, {"\x81\x3F", 1}, {"\x81\x7F", 1}, {"\x81\xFF", 1},
        {"\x81\"", 1},   {"\x81,", 1},    {"\x81 ", 1},    {"\x81\r", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GbkCharLength(c.text, 0), c.expected) << testing::PrintToString(c.text);
}

// A lead byte before a byte that cannot end a character (an answer in the wrong encoding) is a
// character of its own, so the quote, comma, line break or space after it is seen as itself.
TEST(TextOps, StrayLeadByteLeavesTheNextCharacterAlone) {
    struct Case {
        std::string text, find, replacement, expected;
    } replacements[] = {
        {"a\x81\"b", "\"", "\"\"", "a\x81\"\"b"},
        {"a\x81,b", ",", "，"_gbk, "a\x81" + "，b"_gbk},
        {"a\x81\r\nb", "\r\n", "",
         "a\x81"
         "b"},
        {"\x81\x81\"", "\"", "'", "\x81\x81'"}, // 81 81 is one character, the quote follows it
        {"\xB0\"\x22", "\"\"", "'", "\xB0'"},
    };
    for (const Case& c : replacements)
        EXPECT_EQ(ReplaceAll(c.text, c.find, c.replacement), c.expected)
            << testing::PrintToString(c.text);

    EXPECT_EQ(TrimSpaces("a\x81 "), "a\x81");
    EXPECT_EQ(TrimSpaces("a\x81 \xA1\xA1"), "a\x81");
    EXPECT_EQ(FindExact("\x81\"", "\""), 1u);
    EXPECT_EQ(FindNoCase("\x81 X", " x"), 1u);
    EXPECT_EQ(TextBetween("<b>\x81</b>", "<b>", "</b>"), "\x81");
}

// Only single-byte characters have a case: a trail byte that looks like a letter is compared
// exactly, so 81 41 and 81 61 are different characters.
TEST(TextOps, CaseIsFoldedForSingleByteLettersOnly) {
    EXPECT_EQ(FindNoCase("\x81\x61", "\x81\x41"), std::string::npos);
    EXPECT_EQ(FindNoCase("\x81\x41", "\x81\x61"), std::string::npos);
    EXPECT_EQ(FindNoCase("x\x81\x61\x81\x41", "\x81\x41"), 3u);
    EXPECT_EQ(FindNoCase("\x81 A", "\x81 a"), 0u); // stray lead byte, then a real letter
    EXPECT_EQ(FindNoCase("\xB0\xA1", "\xB0"), 0u); // a needle may end inside a character
    EXPECT_EQ(TextBetween("<B>\x81\x61</B>", "<b>", "</b>"), "\x81\x61");
    EXPECT_EQ(TextBetween("\x81\x61x\x81\x41y", "\x81\x41", "Y"), "");
    EXPECT_EQ(TextBetween("\x81\x61x\x81\x41y", "\x81\x61", "Y"), "x\x81\x41");
    EXPECT_EQ(ToLowerAscii("AB\x81\x41\x81 C"), "ab\x81\x41\x81 c");
}

TEST(TextOps, ReplaceAllPageTextAndNumbers) {
    EXPECT_EQ(ReplaceAll("a,b,,c", ",", "，"_gbk), "a，b，，c"_gbk);
    EXPECT_EQ(ReplaceAll("aaa", "aa", "b"), "ba");
    EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
    EXPECT_EQ(PageText(std::string("a\0b\0", 4)), "a b ");
    EXPECT_EQ(ToLowerAscii("AbC中"_gbk), "abc中"_gbk);

    struct Case {
        std::string text;
        long long expected;
    } numbers[] = {{"12", 12}, {" 7 ", 7}, {"3abc", 3},      {"abc", 0},
                   {"", 0},    {"-4", -4}, {"99999", 99999}, {"99999999999999999999999", 0}};
    for (const Case& c : numbers)
        EXPECT_EQ(ReadNumber(c.text), c.expected) << c.text;
}

TEST(TextOps, EscapeMarkupWritesTheFourSpecialCharactersAsReferences) {
    EXPECT_EQ(EscapeMarkup(R"(<a href="x?y=1&z=2">)"), "&lt;a href=&quot;x?y=1&amp;z=2&quot;&gt;");
    EXPECT_EQ(EscapeMarkup("标题 'ok'"_gbk), "标题 'ok'"_gbk);
    EXPECT_EQ(EscapeMarkup(""), "");
}

TEST(TextOps, SplitLinesTakesOffLineEnds) {
    using Lines = std::vector<std::string_view>;
    EXPECT_EQ(SplitLines("a\r\nb\nc"), (Lines{"a", "b", "c"}));
    EXPECT_EQ(SplitLines("a\n\nb\n"), (Lines{"a", "", "b"}));
    EXPECT_EQ(SplitLines(""), Lines{});
    EXPECT_TRUE(HasControlCharacter("a\tb"));
    EXPECT_FALSE(HasControlCharacter("标题 a|b"_gbk));
}
