#include "net/UrlParts.h"
#include "net/CookieSite.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace net;

// Hosts are lower-cased, and a missing path becomes "/". Any other scheme, an upper-case one
// included, is not stripped, so "https" reads as the host with port 0 and the rest as the path.
TEST(UrlParts, RequestWorkerHelpers) {
    struct Case {
        std::string url, host, hostPort;
        long long port;
        std::string path;
    } cases[] = {
        {"http://Example.COM/a/b?x=1", "example.com", "example.com", 80, "/a/b?x=1"},
        {"http://example.com", "example.com", "example.com", 80, "/"},
        {"http://example.com:8080/p?q=http://x", "example.com", "example.com:8080", 8080,
         "/p?q=http://x"},
        {"http://127.0.0.1:5000", "127.0.0.1", "127.0.0.1:5000", 5000, "/"},
        {"example.com:81/x", "example.com", "example.com:81", 81, "/x"}, // no scheme
        // https:// is not supported: the host reads as "https" on port 0.
        {"https://example.com/x", "https", "https:", 0, "//example.com/x"},
        {"HTTP://example.com/x", "http", "http:", 0, "//example.com/x"}, // exact-case search
        {"http://example.com:abc/x", "example.com", "example.com:abc", 0, "/x"},
        {"http:///path", "", "", 80, "///path"},
        {"http://a.com/x http://b.com/y", "a.com", "a.com", 80, "/x http://b.com/y"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hostOf(c.url), c.host) << c.url;
        EXPECT_EQ(hostPortOf(c.url), c.hostPort) << c.url;
        EXPECT_EQ(portOf(c.url), c.port) << c.url;
        EXPECT_EQ(pathOf(c.url), c.path) << c.url;
    }
}

TEST(UrlParts, PageRequestWorkerHelpers) {
    struct Case {
        std::string url, host;
        long long port;
        std::string path;
        bool secure;
    } cases[] = {
        {"http://Shop.Example.com/page/offerlist.htm?p=2", "shop.example.com", 80,
         "/page/offerlist.htm?p=2", false},
        {"http://example.com:8080", "example.com", 8080, "/", false},
        {"https://example.com/a", "example.com", 443, "/a", true},
        {"https://example.com:8443/a", "example.com", 443, "/a", true},
        // Only the lower-case schemes are removed from the host.
        {"HTTPS://example.com/a", "https", 443, "//example.com/a", true},
        // "https://" inside the query does not make a plain address secure.
        {"http://example.com/?back=https://other", "example.com", 80, "/?back=https://other",
         false},
        {"http://example.com:x/", "example.com", 0, "/", false},
        {"example.com/a", "example.com", 80, "/a", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pageHostOf(c.url), c.host) << c.url;
        EXPECT_EQ(pagePortOf(c.url), c.port) << c.url;
        EXPECT_EQ(pagePathOf(c.url), c.path) << c.url;
        EXPECT_EQ(isSecurePageUrl(c.url), c.secure) << c.url;
    }
}

// Refusals give "": an empty host, a host with '@' or a space, the "https:" host, port 0, or a
// port above 65535. Path bytes outside plain text, tabs included, are percent-escaped, and 65535
// is still accepted.
TEST(UrlParts, WireAddress) {
    struct Case {
        std::string host;
        long long port;
        std::string path, expected;
    } cases[] = {
        {"127.0.0.1", 8080, "/a?b=1", "http://127.0.0.1:8080/a?b=1"},
        {"example.com", 80, "/a b?c d", "http://example.com:80/a%20b?c%20d"},
        {"example.com", 80, "/\xD6\xD0\t", "http://example.com:80/%D6%D0%09"},
        {"", 80, "/", ""},               // no host
        {"evil@127.0.0.1", 80, "/", ""}, // would read as credentials
        {"127.0.0.1 ", 80, "/", ""},     // space in the host
        {"https:", 80, "/", ""},         // https:// given to the plain worker
        {"example.com", 0, "/", ""},     // "host:" or "host:abc"
        {"example.com", 65536, "/", ""}, // out of range
        {"example.com", 65535, "/", "http://example.com:65535/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wireAddress("http", c.host, c.port, c.path), c.expected) << c.host;
}

// Unlike pagePortOf, this keeps a named port. An empty port after the colon falls back to 443,
// while 99999 and "8x" give 0.
TEST(UrlParts, SecurePortIsTheOneTheAddressNames) {
    const std::vector<std::pair<std::string, long long>> cases = {
        {"https://example.com/a", 443},
        {"https://example.com", 443},
        {"https://127.0.0.1:8443/offer/1.html", 8443},
        {"https://127.0.0.1:8443?x=1", 8443},
        {"https://example.com:/a", 443},
        {"https://example.com:99999/a", 0},
        {"https://example.com:8x/a", 0},
    };
    for (const auto& [url, port] : cases)
        EXPECT_EQ(net::securePortOf(url), port) << url;
}

// A site is the last two labels, or three when the last two form a suffix such as com.cn or co.uk.
// Case and a trailing dot are ignored, and an IP address or a single-label host stays whole.
TEST(CookieSite, SiteOfHost) {
    const std::pair<const char*, const char*> cases[] = {
        {"shop123.1688.com", "1688.com"},
        {"1688.com", "1688.com"},
        {"A.B.Detail.1688.COM.", "1688.com"},
        {"www.example.com.cn", "example.com.cn"},
        {"example.com.cn", "example.com.cn"},
        {"x.y.example.co.uk", "example.co.uk"},
        {"127.0.0.1", "127.0.0.1"},
        {"localhost", "localhost"},
        {"", ""},
    };
    for (const auto& [host, site] : cases)
        EXPECT_EQ(SiteOfHost(host), site) << host;
}

// A domain is within when, without its leading dot, it is the page's site or a subdomain of it on
// a label boundary, so x1688.com is not within. Bare suffixes such as com or com.cn, a different
// IP address and empty inputs are never within.
TEST(CookieSite, OnlyCookiesOfThePagesSiteAndItsSubdomains) {
    struct Case {
        const char* domain;
        const char* page;
        bool within;
    } cases[] = {
        {"1688.com", "http://shop1.1688.com/page/offerlist.htm", true},
        {".1688.com", "http://shop1.1688.com/", true},
        {"login.1688.com", "https://shop1.1688.com/", true},
        {"shop1.1688.com", "shop1.1688.com/x", true},
        {"evil.example", "http://shop1.1688.com/", false},
        {"x1688.com", "http://shop1.1688.com/", false},
        {"com", "http://shop1.1688.com/", false},
        {"com.cn", "http://www.example.com.cn/", false},
        {"127.0.0.1", "http://127.0.0.1:8080/echo", true},
        {"0.0.1", "http://127.0.0.1:8080/echo", false},
        {"127.0.0.2", "http://127.0.0.1:8080/echo", false},
        {"", "http://shop1.1688.com/", false},
        {"1688.com", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CookieWithinSite(c.domain, c.page), c.within) << c.domain << " / " << c.page;
}
