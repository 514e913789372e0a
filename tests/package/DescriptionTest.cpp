/*
 * Checks the two description passes of a package row: CleanDescription, which rewrites entities,
 * commas, line breaks, quotes, picture suffixes and https links, and ApplyHyperlinkPolicy, which
 * keeps, strips or retargets anchor tags by a HyperlinkChoice and reports progress through a
 * callback.
 */
#include "package/Description.h"
#include "text/Gbk.h"

#include <boost/regex.hpp>
#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace package;
using namespace text::literals;
using settings::HyperlinkChoice;

TEST(CleanDescription, EveryStepInOrder) {
    // Each expected value is the result of all steps together: "&amp;nbsp;" ends as a space, so
    // the names behind "&amp;" are decoded, yet "&amp;amp;" is kept whole, and only "\r\n" and
    // "\n" are dropped while a lone "\r" stays.
    struct Case {
        std::string details, expected;
    } cases[] = {
        {"&quot;x&quot;", "\"\"\"\"x\"\"\"\""}, // a former &quot; ends as four quotes
        {"a,b,,c", "a，b，，c"_gbk},
        {"&lt;p&gt;", "<p>"},
        {"&amp;nbsp;&amp;ldquo;&amp;rdquo;&amp;hellip;&amp;mdash;", " “”…—"_gbk},
        {"a\r\nb\nc\rd", "abc\rd"},
        {"<img src=\"x\">", "<img src=\"\"x\"\">"},
        {"a.jpg_.webp", "a.jpg"},
        {"https://a/https://b", "http://a/http://b"},
        {"HTTPS://a &QUOT; &Lt;", "HTTPS://a &QUOT; &Lt;"}, // case-sensitive
        {"&amp;amp;", "&amp;amp;"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CleanDescription(c.details), c.expected) << c.details;
}

TEST(CleanDescription, ChineseTextIsUntouched) {
    // Text already in GBK, full-width comma included, must come back byte for byte; only ASCII
    // commas become full-width ones.
    const std::string chinese = "表格，中文"_gbk;
    EXPECT_EQ(CleanDescription(chinese), chinese);
}

namespace {

// One input with the choice and target to apply, the text expected back, and whether the two
// progress lines must reach the callback.
struct HyperlinkCase {
    std::string rows;
    HyperlinkChoice choice;
    std::string replacement;
    std::string expected;
    bool logged;
};

} // namespace

TEST(ApplyHyperlinkPolicy, Choices) {
    // The quotes are doubled, the form a description has after CleanDescription.
    const std::string link = "<a href=\"\"http://x/1\"\">Go</a>";
    // Keep, and rows without a lowercase "href", come back untouched and log nothing; "<abbr
    // href>" and "<area x>" go because any tag opening with "<a" counts, while "</abbr>" stays;
    // None acts as Replace; the target goes in literally, "$1\\" unexpanded and its quote doubled.
    const HyperlinkCase cases[] = {
        {link, HyperlinkChoice::Keep, "r", link, false},
        {"<a name=x>no link</a>", HyperlinkChoice::Remove, "", "<a name=x>no link</a>", false},
        {"<A HREF=x>Go</A>", HyperlinkChoice::Remove, "", "<A HREF=x>Go</A>", false}, // no "href"
        {link, HyperlinkChoice::Remove, "", "Go", true},
        {"<abbr href>t</abbr><area x>", HyperlinkChoice::Remove, "", "t</abbr>", true},
        {link, HyperlinkChoice::Replace, "http://shop/", "<a href=\"\"http://shop/\"\">Go</a>",
         true},
        {link, HyperlinkChoice::None, "http://shop/", "<a href=\"\"http://shop/\"\">Go</a>", true},
        {"<a HREF=\"\"A\"\">1</a>\r\n<a href=\"\"B\"\">2</a>", HyperlinkChoice::Replace, "$1\\",
         "<a href=\"\"$1\\\"\">1</a>\r\n<a href=\"\"$1\\\"\">2</a>", true},
        {link, HyperlinkChoice::Replace, "a\"b", "<a href=\"\"a\"\"b\"\">Go</a>", true},
    };
    for (const HyperlinkCase& c : cases) {
        std::vector<std::string> lines;
        const std::string result =
            ApplyHyperlinkPolicy(c.rows, c.choice, c.replacement,
                                 [&](const std::string& line) { lines.push_back(line); });
        EXPECT_EQ(result, c.expected) << c.rows;
        if (c.logged)
            EXPECT_EQ(lines,
                      (std::vector<std::string>{"  根据设置，正在进行描述超链接处理……\r\n"_gbk,
                                                "  描述超链接处理完毕\r\n"_gbk}))
                << c.rows;
        else
            EXPECT_TRUE(lines.empty()) << c.rows;
    }
}

TEST(ApplyHyperlinkPolicy, RemoveWorksAcrossRowsAndFields) {
    // A tag broken by "\r\n" inside a field is still removed, while every row ending and field
    // mark survives.
    const std::string rows = "|*|<a href=x>one</a>|*|,1\r\n|*|<a\r\nhref=y>two</a>|*|,2\r\n";
    const std::string result =
        ApplyHyperlinkPolicy(rows, HyperlinkChoice::Remove, "", [](const std::string&) {});
    EXPECT_EQ(result, "|*|one|*|,1\r\n|*|two|*|,2\r\n");
}

// A description that leaves a tag open (a cut-off "<a") keeps it; the next row stays a row.
TEST(ApplyHyperlinkPolicy, ATagLeftOpenNeverReachesIntoTheNextRow) {
    // One pattern run over the whole text would stretch from "<a broken" to the first ">" of the
    // next row and swallow the row break.
    const std::string rows = "|*|desc <a broken|*|,1\r\n|*|<a href=x>two</a>|*|,2\r\n";
    const std::string result =
        ApplyHyperlinkPolicy(rows, HyperlinkChoice::Remove, "", [](const std::string&) {});
    EXPECT_EQ(result, "|*|desc <a broken|*|,1\r\n|*|two|*|,2\r\n");
}

// Both link patterns, rewritten as scanners, find what Boost.Regex finds for them on rows full
// of partial and overlapping tags and targets, in both letter cases.
TEST(ApplyHyperlinkPolicy, RemovesAndReplacesWhatTheRegularExpressionsFind) {
    // Case-insensitive, with "." matching newlines too, so tags split across lines are found.
    const auto options = boost::regex::perl | boost::regex::icase | boost::regex::mod_s;
    const boost::regex linkTag("<a(.+?)>|</a>", options);
    const boost::regex linkTarget("href=\"\"([\\s\\S]*?)\"\"", options);
    // Fragments that join into partial, nested and split tags; the two non-ASCII pieces check that
    // high bytes, one followed by "<", are matched byte by byte as the regex does.
    const std::vector<std::string> pieces = {
        "<a",   "<A", ">", "</a>", "</A", "a>",       "<a>",   "href=\"\"", "HREF=\"\"",
        "\"\"", "\"", "x", " ",    "\n",  "\xB1\xED", "\xA1<", "href",      "=",
    };
    // A fixed seed builds the same 3000 rows on every run, so a failing row repeats.
    std::mt19937 random(1215);
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(1, 30);
    for (int round = 0; round < 3000; ++round) {
        std::string row;
        for (int i = length(random); i > 0; --i)
            row += pieces[piece(random)];
        row += "href"; // so that the policy looks at the row at all
        const auto removed =
            ApplyHyperlinkPolicy(row, HyperlinkChoice::Remove, "", [](const std::string&) {});
        ASSERT_EQ(removed, boost::regex_replace(row, linkTag, "")) << row;
        const auto replaced = ApplyHyperlinkPolicy(row, HyperlinkChoice::Replace, "http://s/",
                                                   [](const std::string&) {});
        // format_literal keeps "$" and "\\" in the target from being expanded, as the policy does.
        ASSERT_EQ(replaced, boost::regex_replace(row, linkTarget, "href=\"\"http://s/\"\"",
                                                 boost::regex_constants::format_literal))
            << row;
    }
}
