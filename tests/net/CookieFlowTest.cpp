// Cookies between exchanges: filed by one request and sent by the next whichever fetch made
// them, the caller's own cookie keeping the store out, a cookie mirrored in from the browser,
// the whole header block of a long answer, and the store's file across a restart.

#include "ExchangeTestSupport.h"
#include "RawPeer.h"
#include "net/CookieStore.h"
#include "net/Fetch.h"
#include "net/PageFetch.h"
#include "net/TimedFetch.h"
#include "net/XmlHttpFetch.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"

#include <algorithm>

using namespace net_testing;

namespace {

// The /set route files "sid=abc; path=/" and /echo answers with the Cookie header it received. The
// body of a second fetch therefore shows exactly what the store sent, and an empty body means no
// Cookie header at all.
class CookieFlowTest : public ExchangeTest {
protected:
    void SetUp() override {
        // The base SetUp runs first, so the store is detached from any file and empty before the
        // routes exist.
        ExchangeTest::SetUp();
        server.server().Get("/set", [](const httplib::Request&, httplib::Response& response) {
            response.set_header("Set-Cookie", "sid=abc; path=/");
            response.set_content("set", "text/plain");
        });
        server.server().Get(
            "/echo", [](const httplib::Request& request, httplib::Response& response) {
                response.set_content(request.get_header_value("Cookie"), "text/plain");
            });
        // The server starts only after both routes are registered, so no request can reach it
        // without a handler.
        server.start();
    }

    // Each entry is "name=value", sorted so comparisons do not depend on the order list() returns.
    std::vector<std::string> StoredNames() const {
        std::vector<std::string> names;
        for (const net::StoredCookie& cookie : net::CookieStore::instance().list())
            names.push_back(cookie.name + "=" + cookie.value);
        std::sort(names.begin(), names.end());
        return names;
    }

    testing_support::LoopbackServer server;
};

using FetchOf = std::string (*)(const std::string& url);

// Each adapter gives a fetch the FetchOf shape with a 5-second time-out, so the cases below can
// pair any two fetches.
std::string ByTimedFetch(const std::string& url) {
    return net::TimedFetch(url, 5);
}
std::string ByPageFetch(const std::string& url) {
    // PageFetch is handed a local copy of the address, never the caller's url.
    std::string address = url;
    return net::PageFetch(address, nullptr, 5);
}
std::string ByXmlHttpFetch(const std::string& url) {
    return net::XmlHttpFetch(url, 5);
}
std::string ByDownload(const std::string& url) {
    return net::DownloadBytes(url, 5);
}

} // namespace

TEST_F(CookieFlowTest, FiledByOneRequestSentByTheNext) {
    struct Case {
        const char* name;
        FetchOf first, second;
    } cases[] = {
        {"TimedFetch then TimedFetch", ByTimedFetch, ByTimedFetch},
        {"PageFetch then TimedFetch", ByPageFetch, ByTimedFetch},
        {"TimedFetch then PageFetch", ByTimedFetch, ByPageFetch},
        {"XmlHttpFetch then PageFetch", ByXmlHttpFetch, ByPageFetch},
        {"DownloadBytes then XmlHttpFetch", ByDownload, ByXmlHttpFetch},
        {"PageFetch then DownloadBytes", ByPageFetch, ByDownload},
    };
    // The store is cleared before each case, so the echo can only show the cookie that this case's
    // first fetch filed.
    for (const Case& c : cases) {
        net::CookieStore::instance().clear();
        EXPECT_EQ(c.first(server.url("/set")), "set") << c.name;
        EXPECT_EQ(c.second(server.url("/echo")), "sid=abc") << c.name;
    }
}

// A caller-supplied cookie both replaces the store's cookies in the request and stops TimedFetch
// from filing the answer's Set-Cookie.
TEST_F(CookieFlowTest, CallersOwnCookieKeepsTheStoreOut) {
    net::FetchRequest request;
    request.url = server.url("/set");
    request.cookie = "own=1";
    EXPECT_EQ(net::TimedFetch(request, 5).body, "set");
    EXPECT_TRUE(StoredNames().empty());

    net::FetchRequest page = request;
    page.method = "GET";
    // The same request as a page GET files sid=abc in spite of the own cookie.
    EXPECT_EQ(net::PageFetch(page, nullptr, 5).body, "set");
    // PageRequestWorker files what it receives in any case.
    EXPECT_EQ(StoredNames(), std::vector<std::string>{"sid=abc"});
    request.url = server.url("/echo");
    // With sid=abc now stored, the echo still receives only "own=1": the caller's cookie replaces
    // the store's cookies rather than joining them.
    EXPECT_EQ(net::TimedFetch(request, 5).body, "own=1");
}

// storeCookies forces filing even when the caller sends its own cookie.
TEST_F(CookieFlowTest, StoreCookiesFilesForTheHost) {
    // Worked through for the request path /a/b/c: "deep" keeps its explicit path /a. "top" has no
    // path and is filed for the bare host address, so it gets "/" and not the /a/b directory that
    // setCookie would derive from the full address.
    RawPeer peer(Answer(Response("ok", "Set-Cookie: deep=1; path=/a\r\nSet-Cookie: top=2\r\n")));
    net::FetchRequest request;
    request.url = peer.url("/a/b/c");
    request.cookie = "own=1";
    request.storeCookies = true;
    EXPECT_EQ(net::TimedFetch(request, 5).body, "ok");
    // Each answer's cookie is filed for "http://" + host: its own path, else "/".
    std::vector<std::string> filed;
    for (const net::StoredCookie& cookie : net::CookieStore::instance().list()) {
        // The domain is the host alone, without the peer's port.
        EXPECT_EQ(cookie.domain, "127.0.0.1");
        filed.push_back(cookie.name + " " + cookie.path);
    }
    EXPECT_NE(std::find(filed.begin(), filed.end(), "deep /a"), filed.end());
    EXPECT_NE(std::find(filed.begin(), filed.end(), "top /"), filed.end());
}

TEST_F(CookieFlowTest, BrowserLoginReachesThePageRequests) {
    ASSERT_TRUE(
        net::CookieStore::instance().setCookie("http://127.0.0.1/", "login", "yes; path=/"));
    EXPECT_EQ(ByPageFetch(server.url("/echo")), "login=yes");
    EXPECT_EQ(ByTimedFetch(server.url("/echo")), "login=yes");
}

// 80 Set-Cookie lines plus 40 filler lines of over 100 bytes each push the head past 8000 bytes,
// which the assertion below confirms.
TEST_F(CookieFlowTest, WholeHeaderBlockOfALongAnswer) {
    std::string lines;
    std::string pairs, pageList;
    for (int i = 0; i < 80; ++i) {
        std::string pair = "c" + std::to_string(i) + "=value" + std::to_string(i);
        lines += "Set-Cookie: " + pair + "; path=/; max-age=600\r\n";
        // The two fetches report cookies differently. TimedFetch joins pairs with "; "
        // ("c0=value0; c1=value1"), while PageFetch ends every pair with ";"
        // ("c0=value0;c1=value1;").
        pairs += (pairs.empty() ? "" : "; ") + pair;
        pageList += pair + ";";
    }
    for (int i = 0; i < 40; ++i)
        lines += "X-Long-" + std::to_string(i) + ": " + std::string(100, 'L') + "\r\n";
    std::string answer = Response("long answer", lines);
    // The +4 keeps the blank line that ends the head, so headers must match the peer's head byte
    // for byte.
    std::string head = answer.substr(0, answer.find("\r\n\r\n") + 4);
    ASSERT_GT(head.size(), 8000u);
    RawPeer peer(Answer(answer));

    net::FetchRequest request;
    request.url = peer.url("/long");
    request.wantHeaders = true;
    request.wantCookies = true;
    request.storeCookies = true;
    net::FetchResult result = net::TimedFetch(request, 5);
    EXPECT_EQ(result.body, "long answer");
    EXPECT_EQ(result.headers, head);
    EXPECT_EQ(result.cookies, pairs);
    EXPECT_EQ(net::CookieStore::instance().list().size(), 80u);

    // Clearing first lets the count below reflect only what PageFetch filed.
    net::CookieStore::instance().clear();
    net::FetchRequest page;
    page.url = peer.url("/long");
    page.method = "GET";
    result = net::PageFetch(page, nullptr, 5);
    EXPECT_EQ(result.headers, head);
    EXPECT_EQ(result.cookies, pageList);
    EXPECT_EQ(net::CookieStore::instance().list().size(), 80u);
}

TEST_F(CookieFlowTest, StoreFileOutlivesARestart) {
    testing_support::TempDir dir;
    std::string path = dir.file("tallowmere/cookies.txt");
    ASSERT_TRUE(net::CookieStore::instance().openFile(path));
    // Only "lasting" carries an expiry; the session cookie must stay out of the file.
    RawPeer peer(Answer(Response("ok", "Set-Cookie: lasting=1; max-age=3600\r\n"
                                       "Set-Cookie: session=2; path=/\r\n")));
    EXPECT_EQ(ByTimedFetch(peer.url("/")), "ok");
    ASSERT_TRUE(net::CookieStore::instance().save());
    std::string saved = testing_support::ReadFileBytes(path);
    EXPECT_NE(saved.find("\tlasting\t1"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("session"), std::string::npos) << saved;

    // A new process: an empty store that opens the same file.
    net::CookieStore::instance().openFile("");
    // The store was detached by the call above, so clearing it empties memory without touching the
    // saved file, just as a fresh process would start.
    net::CookieStore::instance().clear();
    ASSERT_TRUE(net::CookieStore::instance().openFile(path));
    // The echo server listens on a different port of the same host and receives the cookie loaded
    // from the file, and only that one.
    EXPECT_EQ(ByTimedFetch(server.url("/echo")), "lasting=1");
    // Detaching again keeps later tests from saving into this temporary file.
    net::CookieStore::instance().openFile("");
}
