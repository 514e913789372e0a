// What a server receives from PageFetch (PageRequestWorker), line by line, and what the caller
// gets back: body, the whole header block and the cookie list, redirects on and off.

#include "ExchangeTestSupport.h"
#include "RawPeer.h"
#include "net/CookieStore.h"
#include "net/PageFetch.h"

#include <algorithm>

using namespace net_testing;
using net::FetchRequest;
using net::FetchResult;
using Lines = std::vector<std::string>;

namespace {

// Checks, line by line, the request that PageFetch puts on the wire, and the body, headers and
// cookies it hands back. Each test drives PageFetch against a RawPeer, then reads back the raw
// requests the peer recorded and splits them with HeadLines and BodyOf. The helper Sent runs one
// request with no pump and a 5 s time-out and checks that the page came back. It returns the
// header lines of the one new request. The case tables spell out which lines PageFetch adds, in
// what order, and how the caller's extra headers and cookie change them.
class PageRequestWireTest : public ExchangeTest {
protected:
    // Answers every request with the body "page". Response adds Connection: close, so each fetch
    // uses a connection of its own.
    RawPeer peer{Answer(Response("page"))};
    // Expected second line of every request: the peer's loopback address and port.
    std::string host = "Host: " + peer.hostPort();

    // Counts the recorded requests before the fetch so that exactly one new request can be picked
    // out. If the peer read none or several, the failure is reported and an empty list is
    // returned, which then fails the caller's comparison as well.
    Lines Sent(FetchRequest request, std::string* body = nullptr) {
        std::size_t before = peer.requests().size();
        FetchResult result = net::PageFetch(request, nullptr, 5);
        EXPECT_TRUE(result.completed) << request.url;
        EXPECT_EQ(result.body, "page");
        std::vector<std::string> requests = peer.requests();
        if (requests.size() != before + 1) {
            ADD_FAILURE() << "the peer read " << requests.size() - before << " requests";
            return {};
        }
        if (body != nullptr)
            *body = BodyOf(requests.back());
        return HeadLines(requests.back());
    }
};

} // namespace

TEST_F(PageRequestWireTest, GetLines) {
    std::string url = peer.url("/page/offerlist.htm?pageNum=2");
    // By default the agent, Accept, Referer and language lines follow Host, and the Referer is the
    // requested URL itself. The caller's cookie goes last.
    struct Case {
        std::string extra, cookie;
        Lines expected;
    } cases[] = {
        {"",
         "",
         {"GET /page/offerlist.htm?pageNum=2 HTTP/1.1", host, kPageAgentLine, kPageAcceptLine,
          "Referer: " + url, kLanguageLine}},
        // A caller's Accept-Language line alone keeps every Accept line out.
        {"Accept-Language: en\r\n",
         "",
         {"GET /page/offerlist.htm?pageNum=2 HTTP/1.1", host, kPageAgentLine, "Accept-Language: en",
          "Referer: " + url}},
        // The caller's agent is the agent.
        {"User-Agent:  Bot/2.0 \r\nReferer: http://r/\r\n",
         "",
         {"GET /page/offerlist.htm?pageNum=2 HTTP/1.1", host, "User-Agent:  Bot/2.0 ",
          "Referer: http://r/", kPageAcceptLine, kLanguageLine}},
        {"",
         "a=1; b=2",
         {"GET /page/offerlist.htm?pageNum=2 HTTP/1.1", host, kPageAgentLine, kPageAcceptLine,
          "Referer: " + url, kLanguageLine, "Cookie: a=1; b=2"}},
    };
    // Extra headers are raw CRLF-ended lines. The expected lines show the caller's value kept
    // verbatim, including its spaces.
    for (const Case& c : cases) {
        FetchRequest request;
        request.url = url;
        request.method = "GET";
        request.extraHeaders = c.extra;
        request.cookie = c.cookie;
        EXPECT_EQ(Sent(request), c.expected) << c.extra << c.cookie;
    }
}

TEST_F(PageRequestWireTest, PostLines) {
    std::string url = peer.url("/search.htm");
    // The form content type follows the language line unless the caller gives one, which then sits
    // right after the agent. Content-Length comes last and counts the body: 3 for k=v.
    struct Case {
        std::string extra, body, cookie;
        Lines expected;
    } cases[] = {
        {"",
         "k=v",
         "a=1",
         {"POST /search.htm HTTP/1.1", host, kPageAgentLine, kPageAcceptLine, "Referer: " + url,
          kLanguageLine, kFormTypeLine, "Cookie: a=1", "Content-Length: 3"}},
        {"Content-Type: text/plain\r\n",
         "k=v",
         "",
         {"POST /search.htm HTTP/1.1", host, kPageAgentLine, "Content-Type: text/plain",
          kPageAcceptLine, "Referer: " + url, kLanguageLine, "Content-Length: 3"}},
        // Without a body: no cookie line, no content type.
        {"",
         "",
         "a=1",
         {"POST /search.htm HTTP/1.1", host, kPageAgentLine, kPageAcceptLine, "Referer: " + url,
          kLanguageLine, "Content-Length: 0"}},
    };
    for (const Case& c : cases) {
        FetchRequest request;
        request.url = url;
        request.method = "POST";
        request.extraHeaders = c.extra;
        request.body = c.body;
        request.cookie = c.cookie;
        std::string received;
        // The peer read exactly the body's bytes, because readRequest stops at the Content-Length
        // that PageFetch sent.
        EXPECT_EQ(Sent(request, &received), c.expected) << c.body << c.cookie;
        EXPECT_EQ(received, c.body);
    }
}

TEST_F(PageRequestWireTest, CookieStoreUnlessTheCallerBringsACookie) {
    // With no cookie of its own, the request carries the stored cookie for the peer's host, as its
    // fourth line.
    net::CookieStore::instance().setCookie("http://127.0.0.1/", "login", "yes");
    FetchRequest request;
    request.url = peer.url("/c");
    request.method = "GET";
    Lines lines = Sent(request);
    EXPECT_EQ(lines.at(3), "Cookie: login=yes");

    // A caller's cookie takes the place of the store's: exactly one Cookie line goes out, and it
    // is the last one.
    request.cookie = "own=1";
    lines = Sent(request);
    EXPECT_EQ(lines.back(), "Cookie: own=1");
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.rfind("Cookie", 0) == 0; }),
              1);
}

TEST_F(PageRequestWireTest, SchemeIsAddedAndGivenBack) {
    // An address without a scheme is fetched over http. The completed address is written back into
    // the caller's string.
    std::string address = peer.hostPort() + "/list";
    std::string body = net::PageFetch(address, nullptr, 5);
    EXPECT_EQ(body, "page");
    EXPECT_EQ(address, "http://" + peer.hostPort() + "/list");
    ASSERT_EQ(peer.requests().size(), 1u);
    EXPECT_EQ(HeadLines(peer.requests()[0]).at(0), "GET /list HTTP/1.1");
}

TEST_F(PageRequestWireTest, OtherMethodsSendNothing) {
    FetchRequest request;
    request.url = peer.url("/x");
    // A PUT completes with an empty body, headers and cookies, and the peer never sees a
    // connection.
    request.method = "PUT";
    request.cookie = "a=1";
    FetchResult result = net::PageFetch(request, nullptr, 5);
    EXPECT_TRUE(result.completed);
    EXPECT_TRUE(result.body.empty());
    EXPECT_TRUE(result.headers.empty());
    EXPECT_TRUE(result.cookies.empty());
    EXPECT_EQ(peer.connections(), 0);
}

TEST_F(PageRequestWireTest, HeadersAndCookiesAlwaysComeBackAndAreFiled) {
    std::string answer =
        Response("listing", "Set-Cookie: a=1; path=/; HttpOnly\r\nSet-Cookie: b=2\r\n");
    RawPeer cookiePeer(Answer(answer));
    FetchRequest request;
    request.url = cookiePeer.url("/list");
    request.method = "GET";
    FetchResult result = net::PageFetch(request, nullptr, 5);
    EXPECT_EQ(result.body, "listing");
    // The headers are the whole response head, up to and including the blank line.
    EXPECT_EQ(result.headers, answer.substr(0, answer.find("\r\n\r\n") + 4));
    // The returned cookie list is exactly this text, while the store below holds both cookies
    // under the peer's host.
    EXPECT_EQ(result.cookies, "a=1;;");

    std::vector<std::string> names;
    for (const net::StoredCookie& cookie : net::CookieStore::instance().list()) {
        EXPECT_EQ(cookie.domain, "127.0.0.1");
        names.push_back(cookie.name + "=" + cookie.value);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a=1", "b=2"}));
}

TEST_F(PageRequestWireTest, RedirectsOnAndOff) {
    // Answers /start with a 302 to /end and anything else with the final page, so the request
    // count shows whether the redirect was followed.
    RawPeer redirecting([](PeerConnection& connection) {
        std::string request;
        if (!connection.readRequest(&request))
            return;
        if (request.rfind("GET /start ", 0) == 0)
            connection.send(Response("moved", "Location: /end\r\n", "302 Found"));
        else
            connection.send(Response("final"));
        connection.holdUntilClosed();
    });
    for (bool follow : {true, false}) {
        FetchRequest request;
        request.url = redirecting.url("/start");
        request.method = "GET";
        request.followRedirects = follow;
        FetchResult result = net::PageFetch(request, nullptr, 5);
        EXPECT_EQ(result.body, follow ? "final" : "moved");
        EXPECT_EQ(
            result.headers.rfind(follow ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 302 Found\r\n", 0), 0u)
            << result.headers;
        EXPECT_EQ(result.headers.find("Location: /end\r\n") != std::string::npos, !follow);
    }
    std::vector<std::string> requests = redirecting.requests();
    // Following gives /start then /end; not following gives /start alone. So the second request
    // recorded is the followed redirect.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(HeadLines(requests[1]).at(0), "GET /end HTTP/1.1");
}
