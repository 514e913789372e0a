/*
 * Checks the header helpers with tables of cases: each case passes caller header text to a
 * completion, lookup or filter function and compares the whole block it returns. The constants
 * hold the default lines joined the way the completions append them. An expected block is
 * therefore the caller's lines unchanged, followed by whichever of Accept, Referer and
 * Accept-Language the caller left out, in that order.
 */
#include "net/RequestHeaders.h"

#include <gtest/gtest.h>

using namespace net;

namespace {

const std::string kUrl = "http://example.com/a";
// Each constant is a full line ending in CRLF, so an expected block can be built by plain
// concatenation.
const std::string kAccept = "Accept: " + std::string(kRequestAccept) + "\r\n";
const std::string kPageAcceptLine = "Accept: " + std::string(kPageAccept) + "\r\n";
const std::string kReferer = "Referer: " + kUrl + "\r\n";
const std::string kLanguage = "Accept-Language: zh-cn\r\n";

} // namespace

// Caller lines always come first and stay unchanged. A default is left out when a caller line
// names it in any case, so "accept: text/html" keeps the default Accept out just as "Accept:
// text/html" does.
TEST(RequestHeaders, RequestWorkerCompletion) {
    struct Case {
        std::string extra, expected;
    } cases[] = {
        {"", kAccept + kReferer + kLanguage},
        {"Accept: text/html\r\n", "Accept: text/html\r\n" + kReferer + kLanguage},
        {"accept: text/html\r\n", "accept: text/html\r\n" + kReferer + kLanguage},
        // The test is for "Accept: " with its space: a bare "Accept-Language" line does not
        // keep the default Accept line out here.
        {"Accept-Language: en\r\n", "Accept-Language: en\r\n" + kAccept + kReferer},
        {"Referer: http://r/\r\n", "Referer: http://r/\r\n" + kAccept + kLanguage},
        {"X-A: 1\r\n", "X-A: 1\r\n" + kAccept + kReferer + kLanguage},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompleteRequestHeaders(c.extra, kUrl), c.expected) << c.extra;
}

// Unlike the request completion, this one matches Accept as a name prefix. An Accept-Language line
// therefore drops both the default Accept and the default Accept-Language, while ACCEPT-CHARSET
// drops only the default Accept.
TEST(RequestHeaders, PageRequestWorkerCompletion) {
    struct Case {
        std::string extra, expected;
    } cases[] = {
        {"", kPageAcceptLine + kReferer + kLanguage},
        // Any line whose name begins with Accept keeps the default Accept line out.
        {"Accept-Language: en\r\n", "Accept-Language: en\r\n" + kReferer},
        {"ACCEPT-CHARSET: gbk\r\n", "ACCEPT-CHARSET: gbk\r\n" + kReferer + kLanguage},
        {"referer: http://r/\r\n", "referer: http://r/\r\n" + kPageAcceptLine + kLanguage},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompletePageHeaders(c.extra, kUrl), c.expected) << c.extra;
}

TEST(RequestHeaders, PageAgent) {
    EXPECT_EQ(PageAgentOf(""), kPageAgent);
    // The user-agent line is found in any case among other lines, and the spaces around its value
    // are trimmed.
    EXPECT_EQ(PageAgentOf("X: 1\r\nuser-agent:   Bot/1.0 \r\nY: 2\r\n"), "Bot/1.0");
}

// WithBodyLines drops every Content-Length line. It appends the form type only when no line begins
// with typeTest, and that test is a plain prefix, so the spaced and unspaced typeTest give
// different blocks for the same input.
TEST(RequestHeaders, BodyLines) {
    struct Case {
        std::string block, typeTest, expected;
    } cases[] = {
        {"", "Content-Type: ", "Content-Type: application/x-www-form-urlencoded\r\n"},
        {"Content-Type: text/xml\r\n", "Content-Type: ", "Content-Type: text/xml\r\n"},
        // The test of RequestWorker needs the space after the colon.
        {"Content-Type:text/xml\r\n", "Content-Type: ",
         "Content-Type:text/xml\r\nContent-Type: application/x-www-form-urlencoded\r\n"},
        {"Content-Type:text/xml\r\n", "Content-Type", "Content-Type:text/xml\r\n"},
        // A caller's Content-Length never goes out: the transfer states the real length.
        {"Content-Length: 99\r\nX: 1\r\n", "Content-Type",
         "X: 1\r\nContent-Type: application/x-www-form-urlencoded\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WithBodyLines(c.block, c.typeTest), c.expected) << c.block;
}

TEST(RequestHeaders, LinesAndNames) {
    // Empty lines, including a head's blank line, are dropped from the split.
    EXPECT_EQ(HeaderLines("A: 1\r\n\r\nB: 2"), (std::vector<std::string>{"A: 1", "B: 2"}));
    // The name matches in any case and with spaces before the colon, but only as a whole name:
    // Content-Type-X is not Content-Type.
    EXPECT_TRUE(HasHeaderLine("x: 1\r\ncontent-type : a\r\n", "Content-Type"));
    EXPECT_FALSE(HasHeaderLine("Content-Type-X: a\r\n", "Content-Type"));
    // Removal by name also ignores case: "B" removes the line "b: 2".
    EXPECT_EQ(WithoutHeaderLines("A: 1\r\nb: 2\r\nC: 3\r\n", "B"), "A: 1\r\nC: 3\r\n");
}
