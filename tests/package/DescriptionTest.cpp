#include "package/Description.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>

#include <vector>

using namespace package;
using namespace text::literals;
using settings::HyperlinkChoice;

TEST(CleanDescription, EveryStepInOrder) {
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
    const std::string chinese = "表格，中文"_gbk;
    EXPECT_EQ(CleanDescription(chinese), chinese);
}

namespace {

struct HyperlinkCase {
    std::string rows;
    HyperlinkChoice choice;
    std::string replacement;
    std::string expected;
    bool logged;
};

} // namespace

TEST(ApplyHyperlinkPolicy, Choices) {
    const std::string link = "<a href=\"\"http://x/1\"\">Go</a>";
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
    const std::string rows = "|*|<a href=x>one</a>|*|,1\r\n|*|<a\r\nhref=y>two</a>|*|,2\r\n";
    const std::string result =
        ApplyHyperlinkPolicy(rows, HyperlinkChoice::Remove, "", [](const std::string&) {});
    EXPECT_EQ(result, "|*|one|*|,1\r\n|*|two|*|,2\r\n");
}

// A description that leaves a tag open (a cut-off "<a") keeps it; the next row stays a row.
TEST(ApplyHyperlinkPolicy, ATagLeftOpenNeverReachesIntoTheNextRow) {
    const std::string rows = "|*|desc <a broken|*|,1\r\n|*|<a href=x>two</a>|*|,2\r\n";
    const std::string result =
        ApplyHyperlinkPolicy(rows, HyperlinkChoice::Remove, "", [](const std::string&) {});
    EXPECT_EQ(result, "|*|desc <a broken|*|,1\r\n|*|two|*|,2\r\n");
}

// One hostile description (10,000 "&lt;a" in 60 KB, none closed) makes the pattern give up on
// the rows text; the other rows still lose their links.
TEST(ApplyHyperlinkPolicy, OnlyTheRowThatDefeatsThePatternKeepsItsLinks) {
    std::string hostile;
    for (int i = 0; i < 10000; ++i)
        hostile += "&lt;a ";
    ASSERT_EQ(hostile.size(), 60000u);
    // A line break inside a quoted field does not end the row.
    const std::string hostileRow =
        "|*|<a href=\"\"http://x/2\"\">two</a>\r\n" + CleanDescription(hostile) + "|*|,2\r\n";
    const std::string rows = "|*|<a href=\"\"http://x/1\"\">one</a>|*|,1\r\n"
                             "|*|<A HREF=x>three</A>|*|,3\r\n" +
                             hostileRow;
    std::vector<std::string> lines;
    const std::string result = ApplyHyperlinkPolicy(
        rows, HyperlinkChoice::Remove, "", [&](const std::string& line) { lines.push_back(line); });
    EXPECT_EQ(result, "|*|one|*|,1\r\n|*|three|*|,3\r\n" + hostileRow);
    EXPECT_EQ(lines, (std::vector<std::string>{"  根据设置，正在进行描述超链接处理……\r\n"_gbk,
                                               "  描述超链接处理失败，描述保持不变\r\n"_gbk,
                                               "  描述超链接处理完毕\r\n"_gbk}));
}
