// What a server receives from TimedFetch (RequestWorker), line by line, and what the caller
// gets back.

#include "ExchangeTestSupport.h"
#include "RawPeer.h"
#include "net/CookieStore.h"
#include "net/Fetch.h"
#include "net/TimedFetch.h"
#include "net/TrustedCertificates.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"
#include "support/TestCertificate.h"

#include <thread>

using namespace net_testing;
using net::FetchRequest;
using net::FetchResult;
using Lines = std::vector<std::string>;

namespace {

// Each test gets its own peer, which answers every request with the same small response.
class RequestWireTest : public ExchangeTest {
protected:
    // The response carries Connection: close, so each fetch in a loop reaches the peer on a fresh
    // connection.
    RawPeer peer{Answer(Response("answer"))};
    // This is the Host line every direct request is expected to carry, including the peer's port.
    std::string host = "Host: " + peer.hostPort();

    // Runs one TimedFetch and gives the lines of the request head the peer read.
    Lines Sent(FetchRequest request, std::string* body = nullptr) {
        // Counting before and after the fetch proves that exactly this fetch reached the peer,
        // even when the peer already holds requests from earlier loop turns.
        std::size_t before = peer.requests().size();
        FetchResult result = net::TimedFetch(request, 5);
        EXPECT_TRUE(result.completed) << request.url;
        EXPECT_EQ(result.body, "answer");
        std::vector<std::string> requests = peer.requests();
        // On a wrong count the helper returns an empty list after reporting, so the caller's
        // comparison fails too instead of reading the wrong request.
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

TEST_F(RequestWireTest, DefaultGet) {
    std::string url = peer.url("/openapi/param2?offerId=1&x=a,b");
    // An empty method and a lower-case "get" both go out as GET.
    for (std::string method : {"", "GET", "get"}) {
        FetchRequest request;
        request.url = url;
        request.method = method;
        EXPECT_EQ(Sent(request),
                  (Lines{"GET /openapi/param2?offerId=1&x=a,b HTTP/1.1", host, kRequestAgentLine,
                         kRequestAcceptLine, "Referer: " + url, kLanguageLine}))
            << "method \"" << method << "\"";
    }
}

TEST_F(RequestWireTest, AddressForms) {
    std::string bare = "http://" + peer.hostPort();
    struct Case {
        std::string url, requestLine;
    } cases[] = {
        {bare, "GET / HTTP/1.1"},                                         // no "/" after the host
        {bare + "/a b?c d", "GET /a%20b?c%20d HTTP/1.1"},                 // spaces are escaped
        {bare + "/\xD6\xD0?q=\xCE\xC4", "GET /%D6%D0?q=%CE%C4 HTTP/1.1"}, // GBK bytes too
        {peer.hostPort() + "/noscheme", "GET /noscheme HTTP/1.1"},        // no scheme at all
        // A line break in the address stays inside the request line and the Referer line.
        {bare + "/x\r\nX-Injected: 1", "GET /x%0D%0AX-Injected:%201 HTTP/1.1"},
    };
    // Each case expects the same head except for the request line, which shows how the address was
    // turned into a path.
    for (const Case& c : cases) {
        FetchRequest request;
        request.url = c.url;
        // The Referer holds the address as given after SingleLine, so a line break in it cannot
        // split the head.
        EXPECT_EQ(Sent(request), (Lines{c.requestLine, host, kRequestAgentLine, kRequestAcceptLine,
                                        "Referer: " + net::SingleLine(c.url), kLanguageLine}))
            << c.url;
    }
}

// Caller lines go right after the agent line, and the defaults they don't name follow them. The
// Cookie line always comes last.
TEST_F(RequestWireTest, CallerHeadersAndCookie) {
    std::string url = peer.url("/x");
    struct Case {
        std::string extra, cookie;
        Lines expected;
    } cases[] = {
        {"Accept: text/html\r\nReferer: http://r/\r\nX-Custom: 1\r\n",
         "",
         {"GET /x HTTP/1.1", host, kRequestAgentLine, "Accept: text/html", "Referer: http://r/",
          "X-Custom: 1", kLanguageLine}},
        {"Accept-Language: en\r\n",
         "",
         {"GET /x HTTP/1.1", host, kRequestAgentLine, "Accept-Language: en", kRequestAcceptLine,
          "Referer: " + url}},
        // The caller's agent takes the place of the engine's.
        {"User-Agent: Bot/1.0\r\n",
         "",
         {"GET /x HTTP/1.1", host, "User-Agent: Bot/1.0", kRequestAcceptLine, "Referer: " + url,
          kLanguageLine}},
        {"",
         "a=1; b=2",
         {"GET /x HTTP/1.1", host, kRequestAgentLine, kRequestAcceptLine, "Referer: " + url,
          kLanguageLine, "Cookie: a=1; b=2"}},
        // A line break in the cookie cannot start a header line of its own.
        {"",
         "a=1\r\nX-Injected: 1",
         {"GET /x HTTP/1.1", host, kRequestAgentLine, kRequestAcceptLine, "Referer: " + url,
          kLanguageLine, "Cookie: a=1X-Injected: 1"}},
    };
    for (const Case& c : cases) {
        FetchRequest request;
        request.url = url;
        request.extraHeaders = c.extra;
        request.cookie = c.cookie;
        EXPECT_EQ(Sent(request), c.expected) << c.extra << c.cookie;
    }
}

// The Content-Length the peer sees is the body's byte count: "a=1&b=%D6%D0" is 3 + 1 + 2 + 6 = 12
// bytes, and "<a/>" is 4.
TEST_F(RequestWireTest, PostWithAndWithoutBody) {
    std::string url = peer.url("/post");
    struct Case {
        std::string extra, body;
        Lines expected;
    } cases[] = {
        {"",
         "a=1&b=%D6%D0",
         {"POST /post HTTP/1.1", host, kRequestAgentLine, kRequestAcceptLine, "Referer: " + url,
          kLanguageLine, kFormTypeLine, "Content-Length: 12"}},
        // The caller's type stays; its Content-Length is replaced by the real one.
        {"Content-Type: text/xml\r\nContent-Length: 99\r\n",
         "<a/>",
         {"POST /post HTTP/1.1", host, kRequestAgentLine, "Content-Type: text/xml",
          kRequestAcceptLine, "Referer: " + url, kLanguageLine, "Content-Length: 4"}},
        // A caller's length is never sent, even without a body.
        {"Content-Length: 5\r\n",
         "",
         {"POST /post HTTP/1.1", host, kRequestAgentLine, kRequestAcceptLine, "Referer: " + url,
          kLanguageLine, "Content-Length: 0"}},
        // No body: no content type, and a length of 0 so that servers take the request.
        {"",
         "",
         {"POST /post HTTP/1.1", host, kRequestAgentLine, kRequestAcceptLine, "Referer: " + url,
          kLanguageLine, "Content-Length: 0"}},
    };
    // The default form type appears only in the first case, where a body is sent and the caller
    // gives no type of its own.
    for (const Case& c : cases) {
        FetchRequest request;
        request.url = url;
        request.method = "POST";
        request.extraHeaders = c.extra;
        request.body = c.body;
        std::string received;
        EXPECT_EQ(Sent(request, &received), c.expected) << c.body;
        // The body must also reach the peer byte for byte, as it was given.
        EXPECT_EQ(received, c.body);
    }
}

TEST_F(RequestWireTest, CookieStoreUse) {
    net::CookieStore::instance().setCookie("http://127.0.0.1/", "stored", "s");
    std::string url = peer.url("/c");
    struct Case {
        std::string cookie;
        bool storeCookies;
        std::string cookieLine;
    } cases[] = {
        {"", false, "Cookie: stored=s"},        // the store's cookies go out
        {"a=1", false, "Cookie: a=1"},          // the caller's cookie alone
        {"a=1", true, "Cookie: stored=s; a=1"}, // both, in one line
    };
    for (const Case& c : cases) {
        FetchRequest request;
        request.url = url;
        request.cookie = c.cookie;
        request.storeCookies = c.storeCookies;
        Lines lines = Sent(request);
        Lines cookieLines;
        for (const std::string& line : lines) {
            // rfind with position 0 is a starts-with test; only Cookie lines are compared, so the
            // other header lines don't matter here.
            if (line.rfind("Cookie:", 0) == 0)
                cookieLines.push_back(line);
        }
        // Each case expects exactly one Cookie line; when both sources apply, the stored cookie
        // comes first, joined by "; ".
        EXPECT_EQ(cookieLines, Lines{c.cookieLine}) << c.cookie;
    }
}

// Methods other than GET and POST fail before any connection is made, which the connection count
// of 0 confirms.
TEST_F(RequestWireTest, OtherMethodsSendNothing) {
    for (std::string method : {"PUT", "DELETE", "HEAD"}) {
        FetchRequest request;
        request.url = peer.url("/x");
        request.method = method;
        request.wantHeaders = true;
        FetchResult result = net::TimedFetch(request, 5);
        EXPECT_FALSE(result.completed) << method;
        EXPECT_TRUE(result.body.empty());
    }
    EXPECT_EQ(peer.connections(), 0);
}

TEST_F(RequestWireTest, OutputsOnlyWhenAsked) {
    std::string answer = Response("body", "Set-Cookie: a=1; path=/\r\nSet-Cookie: b=2\r\n");
    RawPeer cookiePeer(Answer(answer));
    // The + 4 keeps the blank line, so the expected headers output is the whole head including its
    // final CRLF CRLF.
    std::string head = answer.substr(0, answer.find("\r\n\r\n") + 4);

    std::string headers = "keep", cookies = "keep";
    FetchRequest request;
    request.url = cookiePeer.url("/o");
    EXPECT_EQ(net::TimedFetch(request, 5, &headers, &cookies), "body");
    EXPECT_EQ(headers, head);
    // Only "a=1" comes back: as the Set-Cookie tests show, the collected pairs include only
    // cookies that carry attributes, and "b=2" has none.
    EXPECT_EQ(cookies, "a=1");

    // Without output pointers and without wantHeaders, the result leaves headers and cookies empty
    // even though the server sent Set-Cookie lines.
    FetchResult plain = net::TimedFetch(request, 5);
    EXPECT_TRUE(plain.completed);
    EXPECT_EQ(plain.body, "body");
    EXPECT_TRUE(plain.headers.empty());
    EXPECT_TRUE(plain.cookies.empty());

    // A failed exchange leaves the outputs as they were.
    headers = "keep";
    cookies = "keep";
    // Nothing listens on this port, so the exchange fails and the outputs keep the "keep" values
    // set above.
    request.url = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
    EXPECT_EQ(net::TimedFetch(request, 5, &headers, &cookies), "");
    EXPECT_EQ(headers, "keep");
    EXPECT_EQ(cookies, "keep");
}

TEST_F(RequestWireTest, ThroughAProxy) {
    RawPeer proxy(Answer(Response("proxied")));
    // The target's port is closed, so "proxied" can only come from the proxy.
    std::string target = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/p?q=1";
    // The second form shows that spaces around the proxy text are trimmed.
    for (std::string proxyText : {proxy.hostPort(), "  " + proxy.hostPort() + " "}) {
        FetchRequest request;
        request.url = target;
        request.proxy = proxyText;
        FetchResult result = net::TimedFetch(request, 5);
        EXPECT_EQ(result.body, "proxied") << proxyText;
    }
    std::vector<std::string> requests = proxy.requests();
    ASSERT_EQ(requests.size(), 2u);
    std::string targetHost = target.substr(7, target.find("/p") - 7);
    // Through a proxy, the request line carries the whole target address and a Proxy-Connection
    // line follows the agent.
    EXPECT_EQ(HeadLines(requests[0]),
              (Lines{"GET " + target + " HTTP/1.1", "Host: " + targetHost, kRequestAgentLine,
                     "Proxy-Connection: Keep-Alive", kRequestAcceptLine, "Referer: " + target,
                     kLanguageLine}));
}

TEST_F(RequestWireTest, ServerCredentials) {
    testing_support::LoopbackServer server;
    server.server().Get(
        "/secret", [](const httplib::Request& request, httplib::Response& response) {
            // Without credentials the server answers 401 with a Basic challenge. With them, it
            // echoes the Authorization value as the body, so each case compares what the client
            // sent.
            if (!request.has_header("Authorization")) {
                response.status = 401;
                response.set_header("WWW-Authenticate", "Basic realm=\"shop\"");
                response.set_content("who are you", "text/plain");
                return;
            }
            response.set_content(request.get_header_value("Authorization"), "text/plain");
        });
    server.start();
    struct Case {
        std::string user, password, body;
    } cases[] = {
        {"user", "secret", "Basic dXNlcjpzZWNyZXQ="},
        {"user", "  ", "Basic dXNlcjo="}, // a blank password is passed as empty
        {"   ", "", "who are you"},       // no credentials: the server's own answer
    };
    for (const Case& c : cases) {
        FetchRequest request;
        request.url = server.url("/secret");
        request.user = c.user;
        request.password = c.password;
        EXPECT_EQ(net::TimedFetch(request, 5).body, c.body) << c.user << "/" << c.password;
    }
}

TEST_F(RequestWireTest, RedirectsAreAlwaysFollowed) {
    RawPeer redirecting([](PeerConnection& connection) {
        std::string request;
        if (!connection.readRequest(&request))
            return;
        // The spaces around "/start" match only the request-line path, not the Location target or
        // a Referer.
        bool start = request.find(" /start ") != std::string::npos;
        connection.send(start ? Response("moved", "Location: /end\r\n", "302 Found")
                              : Response("final", "X-Final: yes\r\n"));
        // The peer keeps the connection open after its answer; the client is the one that closes
        // it.
        connection.holdUntilClosed();
    });
    for (std::string method : {"GET", "POST"}) {
        FetchRequest request;
        request.url = redirecting.url("/start");
        request.method = method;
        request.body = "a=1";
        request.wantHeaders = true;
        FetchResult result = net::TimedFetch(request, 5);
        EXPECT_EQ(result.body, "final") << method;
        EXPECT_NE(result.headers.find("X-Final: yes\r\n"), std::string::npos) << result.headers;
    }
    // A POST answered by 302 is followed by a GET, as browsers do.
    std::vector<std::string> requests = redirecting.requests();
    // Each method costs two requests, the first one and the one that follows the redirect, so
    // index 3 is the POST's follow-up.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(HeadLines(requests[3]).at(0), "GET /end HTTP/1.1");
}

// Product pages as browsers show their addresses today: https://, on the port the address
// names, trusted as the certificate settings say.
TEST_F(RequestWireTest, SecureAddressesAreFetchedOverTls) {
    testing_support::TempDir dir;
    const testing_support::TestCertificate certificate =
        testing_support::MakeTestCertificate(dir.path().string());
    ASSERT_FALSE(certificate.certificatePath.empty());
    httplib::SSLServer tls(certificate.certificatePath.c_str(), certificate.keyPath.c_str());
    ASSERT_TRUE(tls.is_valid());
    tls.Get("/offer/1.html", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("secure page", "text/html");
    });
    // Binding first gives the port before the address is built; listen_after_bind then blocks on
    // the thread.
    const int port = tls.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread listening([&] { tls.listen_after_bind(); });
    FetchRequest request;
    request.url = "https://127.0.0.1:" + std::to_string(port) + "/offer/1.html";

    // A certificate nobody trusts: no answer.
    EXPECT_FALSE(net::TimedFetch(request, 5).completed);
    net::SetTrustedCertificateFile(certificate.certificatePath);
    const FetchResult result = net::TimedFetch(request, 5);
    // The trusted file is process-wide state, so it is reset at once to keep later tests from
    // trusting this certificate.
    net::SetTrustedCertificateFile("");
    EXPECT_TRUE(result.completed);
    EXPECT_EQ(result.body, "secure page");
    EXPECT_EQ(result.status, 200);
    // stop makes listen_after_bind return; without it the join would wait forever.
    tls.stop();
    listening.join();
}

TEST_F(RequestWireTest, ZeroTimeoutMeansTheDefault) {
    // This overload takes the address and a timeout and returns only the body; a timeout of 0
    // still lets the fetch complete.
    EXPECT_EQ(net::TimedFetch(peer.url("/zero"), 0), "answer");
}
