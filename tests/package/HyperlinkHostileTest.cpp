// Descriptions built to defeat a backtracking matcher: thousands of link tags opened and never
// closed. The other shop's links in them and in the other rows are handled all the same, and in
// time: these cases run under a time-out of a few seconds.

#include "package/Description.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>

#include <vector>

using namespace package;
using namespace text::literals;
using settings::HyperlinkChoice;

namespace {

// "&lt;a " as the answer carries it, `count` times, cleaned into "<a " runs with no ">" after.
std::string UnclosedTags(std::size_t count) {
    std::string details;
    for (std::size_t i = 0; i < count; ++i)
        details += "&lt;a ";
    return CleanDescription(details);
}

} // namespace

TEST(HyperlinkHostileTest, ForeignLinksLeaveDescriptionsFullOfUnclosedTags) {
    // 60 KB (10,000 tags, the size an ordinary description reaches) and 1 MB.
    for (const std::size_t tags : {std::size_t{10'000}, std::size_t{175'000}}) {
        const std::string unclosed = UnclosedTags(tags);
        // A line break inside a quoted field does not end the row.
        const std::string hostileRow =
            "|*|<a href=\"\"http://other.shop/2\"\">two</a>\r\n" + unclosed + "|*|,2\r\n";
        const std::string rows = "|*|<a href=\"\"http://other.shop/1\"\">one</a>|*|,1\r\n" +
                                 hostileRow + "|*|<A HREF=x>three</A>|*|,3\r\n";
        std::vector<std::string> lines;
        const std::string removed =
            ApplyHyperlinkPolicy(rows, HyperlinkChoice::Remove, "",
                                 [&](const std::string& line) { lines.push_back(line); });
        EXPECT_EQ(removed, "|*|one|*|,1\r\n|*|two\r\n" + unclosed + "|*|,2\r\n|*|three|*|,3\r\n")
            << tags;
        EXPECT_EQ(lines, (std::vector<std::string>{"  根据设置，正在进行描述超链接处理……\r\n"_gbk,
                                                   "  描述超链接处理完毕\r\n"_gbk}));

        const std::string replaced = ApplyHyperlinkPolicy(
            rows, HyperlinkChoice::Replace, "http://my.shop/", [](const std::string&) {});
        EXPECT_EQ(replaced, "|*|<a href=\"\"http://my.shop/\"\">one</a>|*|,1\r\n"
                            "|*|<a href=\"\"http://my.shop/\"\">two</a>\r\n" +
                                unclosed + "|*|,2\r\n|*|<A HREF=x>three</A>|*|,3\r\n")
            << tags;
    }
}
