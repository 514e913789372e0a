/*
 * Checks the functions that read Set-Cookie lines from a response head. Each case builds a head
 * with Block and compares the joined cookie text or the name and value filings. The request-side
 * functions match "Set-Cookie:" in exact case, while the page-side functions match it in any case.
 */
#include "net/SetCookieLines.h"

#include <gtest/gtest.h>

using namespace net;

namespace {

// Wraps the lines in a status line and the final blank line, the way a full head arrives.
std::string Block(std::initializer_list<std::string> lines) {
    std::string block = "HTTP/1.1 200 OK\r\n";
    for (const std::string& line : lines)
        block += line + "\r\n";
    return block + "\r\n";
}

} // namespace

// Pairs are trimmed name=value parts, joined by "; ". As the cases show, empty values, lines
// without attributes and lower-case names give nothing, while repeated names are all kept.
TEST(SetCookieLines, RequestWorkerPairs) {
    struct Case {
        std::string block, expected;
    } cases[] = {
        // A value with attributes, an empty value, a value without attributes: only the first.
        {Block({"Set-Cookie: a=1; path=/", "Set-Cookie: b=; path=/", "Set-Cookie: c=3"}), "a=1"},
        {Block({"Set-Cookie: a=1; path=/", "Set-Cookie:  b=2 ; HttpOnly"}), "a=1; b=2"},
        // Two cookies of the same name both appear.
        {Block({"Set-Cookie: a=1; path=/", "Set-Cookie: a=2; path=/x"}), "a=1; a=2"},
        {Block({"set-cookie: a=1; path=/"}), ""}, // exact case only
        {Block({"Content-Type: text/html"}), ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CollectCookiePairs(c.block), c.expected) << c.block;
}

// Each matching line adds to a list that ends in ';'. The expected strings are taken exactly as
// the cases give them.
TEST(SetCookieLines, PageWorkerList) {
    struct Case {
        std::string block, expected;
    } cases[] = {
        {Block({"Set-Cookie: a=1; path=/", "Set-Cookie: b=2"}), "a=1;;"},
        {Block({"set-cookie: a=1; path=/"}), "a=1;"}, // any case
        {Block({"Set-Cookie: a=; path=/"}), "a=;"},
        {Block({"X: y"}), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CollectPageCookies(c.block), c.expected) << c.block;
}

// A filing splits at the first '=', keeping everything after it, attributes included, as the
// value. Only the page side picks up the lower-case c line.
TEST(SetCookieLines, Filings) {
    std::string block = Block({"Set-Cookie: a=1; path=/; expires=Wed, 01 Jan 2031 00:00:00 GMT",
                               "Set-Cookie: b=2", "set-cookie: c=3; path=/"});
    EXPECT_EQ(RequestCookieFilings(block),
              (std::vector<CookieFiling>{{"a", "1; path=/; expires=Wed, 01 Jan 2031 00:00:00 GMT"},
                                         {"b", "2"}}));
    EXPECT_EQ(PageCookieFilings(block),
              (std::vector<CookieFiling>{{"a", "1; path=/; expires=Wed, 01 Jan 2031 00:00:00 GMT"},
                                         {"b", "2"},
                                         {"c", "3; path=/"}}));
    EXPECT_TRUE(RequestCookieFilings(Block({"X: 1"})).empty());
}
