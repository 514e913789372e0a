// XmlHttpFetch: its header lines in their order, cookies appended to the caller's list, the
// cookie store, a proxy with credentials and file:// addresses.

#include "net/XmlHttpFetch.h"
#include "ExchangeTestSupport.h"
#include "RawPeer.h"
#include "net/CookieStore.h"
#include "net/Fetch.h"
#include "support/TempDir.h"

using namespace net_testing;
using net::XmlHttpRequest;
using Lines = std::vector<std::string>;

namespace {

// The fixture's peer answers with "<logo/>" and two Set-Cookie lines, one with a ";" after its
// value and one without, and host holds the Host line each request to that peer is expected to
// carry.
class XmlHttpFetchTest : public ExchangeTest {
protected:
    RawPeer peer{Answer(Response("<logo/>", "Set-Cookie: a=1; path=/\r\nSet-Cookie: b=2\r\n"))};
    std::string host = "Host: " + peer.hostPort();
};

// Only the url is set, so every other field keeps its default; the first case below shows the
// defaults give a GET whose Referrer line falls back to the url.
XmlHttpRequest Request(const std::string& url) {
    XmlHttpRequest request;
    request.url = url;
    return request;
}

} // namespace

TEST_F(XmlHttpFetchTest, RequestLinesInTheirOrder) {
    std::string url = peer.url("/logo.xml");
    XmlHttpRequest full = Request(url);
    full.method = "POST";
    full.body = "k=v";
    full.cookie = "c=d";
    full.referrer = "http://referrer/";
    // put starts as a copy of full, so it keeps full's cookie and referrer and only method and
    // body change; its empty body still yields "Content-Length: 0" in the expected lines.
    XmlHttpRequest put = full;
    put.method = "PUT";
    put.body = "";
    struct Case {
        XmlHttpRequest request;
        Lines expected;
        std::string body;
    } cases[] = {
        // The url alone: a GET whose "Referrer" is the url.
        {Request(url),
         {"GET /logo.xml HTTP/1.1", host, "Referrer: " + url, kRequestAcceptLine, kLanguageLine,
          kFormTypeLine},
         ""},
        {full,
         {"POST /logo.xml HTTP/1.1", host, "Referrer: http://referrer/", kRequestAcceptLine,
          kLanguageLine, kFormTypeLine, "Cookie: c=d", "Content-Length: 3"},
         "k=v"},
        {put,
         {"PUT /logo.xml HTTP/1.1", host, "Referrer: http://referrer/", kRequestAcceptLine,
          kLanguageLine, kFormTypeLine, "Cookie: c=d", "Content-Length: 0"},
         ""},
    };
    for (const Case& c : cases) {
        // The peer keeps every request across cases, so counting before each fetch is what lets
        // the loop check that exactly one new request arrived per case.
        std::size_t before = peer.requests().size();
        EXPECT_EQ(net::XmlHttpFetch(c.request), "<logo/>");
        std::vector<std::string> requests = peer.requests();
        ASSERT_EQ(requests.size(), before + 1);
        EXPECT_EQ(HeadLines(requests.back()), c.expected) << c.request.method;
        EXPECT_EQ(BodyOf(requests.back()), c.body);
    }
}

TEST_F(XmlHttpFetchTest, CookiesAreAppendedAndFiled) {
    XmlHttpRequest request = Request(peer.url("/logo.xml"));
    std::string cookies = "x=0";
    EXPECT_EQ(net::XmlHttpFetch(request, &cookies), "<logo/>");
    // b=2 has no ";" after its value and is left out, as in the request engine.
    EXPECT_EQ(cookies, "x=0; a=1");
    // An empty list receives "a=1" with no leading separator, unlike the "x=0; " join above.
    std::string fresh;
    net::XmlHttpFetch(request, &fresh);
    EXPECT_EQ(fresh, "a=1");

    // Filed by the first answer, sent with the next request.
    std::string cookieLine = HeadLines(peer.requests().back()).at(2);
    EXPECT_TRUE(cookieLine == "Cookie: a=1; b=2" || cookieLine == "Cookie: b=2; a=1") << cookieLine;
}

TEST_F(XmlHttpFetchTest, ThroughAProxyWithCredentials) {
    RawPeer proxy(Answer(Response("via proxy")));
    // ClosedPort gives a port with nothing listening, so a "via proxy" answer can only come
    // through the proxy, and the request line must carry the full target url.
    std::string target = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/logo.xml";
    XmlHttpRequest request = Request(target);
    request.proxy = proxy.hostPort();
    request.proxyUser = "me";
    request.proxyPassword = "pw";
    request.cookie = "c=d";
    EXPECT_EQ(net::XmlHttpFetch(request), "via proxy");
    ASSERT_EQ(proxy.requests().size(), 1u);
    std::string targetHost = target.substr(7, target.find("/logo") - 7);
    EXPECT_EQ(HeadLines(proxy.requests()[0]),
              (Lines{"GET " + target + " HTTP/1.1", "Host: " + targetHost,
                     "Proxy-Authorization: Basic bWU6cHc=", "Proxy-Connection: Keep-Alive",
                     "Referrer: " + target, kRequestAcceptLine, kLanguageLine, kFormTypeLine,
                     "Cookie: c=d"}));
}

TEST_F(XmlHttpFetchTest, LocalFiles) {
    testing_support::TempDir dir;
    // The explicit length 21 keeps the zero byte and the bytes after it, which a C string literal
    // would cut off, so the fetch is checked to return the file byte for byte.
    std::string content("<presets>\0\xD6\xD0</presets>", 21);
    testing_support::WriteFileBytes(dir.file("logo.xml"), content);
    testing_support::WriteFileBytes(dir.file("with space.xml"), "spaced");
    EXPECT_EQ(net::XmlHttpFetch("file://" + dir.file("logo.xml")), content);
    EXPECT_EQ(net::XmlHttpFetch("file://" + dir.file("with space.xml")), "spaced");
    // A file that does not exist gives an empty string, the same result as the failures in the
    // next test.
    EXPECT_EQ(net::XmlHttpFetch("file://" + dir.file("missing.xml")), "");
}

TEST_F(XmlHttpFetchTest, ErrorPagesAreBodiesFailuresAreEmpty) {
    // A 404 answer still returns its body; only a fetch that gets no answer at all, or has an
    // unsupported or empty address, gives "".
    RawPeer missing(Answer(Response("not here", "", "404 Not Found")));
    EXPECT_EQ(net::XmlHttpFetch(missing.url("/logo.xml")), "not here");
    EXPECT_EQ(net::XmlHttpFetch("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/"), "");
    EXPECT_EQ(net::XmlHttpFetch("ftp://127.0.0.1/logo.xml"), ""); // not a supported scheme
    EXPECT_EQ(net::XmlHttpFetch(""), "");
}
