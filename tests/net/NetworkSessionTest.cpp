// The end of a program's network session: idle and waiting threads are sent away, every engine
// thread is waited for within the bound, the cookies are saved; a thread that does not end in
// time leaves libcurl set up and ends the process with the program's status.

#include "net/NetworkSession.h"

#include "app/EngineThreads.h"
#include "net/CookieStore.h"
#include "net/CurlGlobal.h"
#include "net/Fetch.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>

using namespace std::chrono_literals;
using testing_support::ReadFileBytes;
using testing_support::TempDir;

// libcurl's set-ups and tear-downs in this test program, counted on their way to libcurl: the
// engine's calls reach these definitions first.
std::atomic<int> curlSetUps{0};

extern "C" CURLcode curl_global_init(long flags) {
    static const auto real =
        reinterpret_cast<CURLcode (*)(long)>(dlsym(RTLD_NEXT, "curl_global_init"));
    ++curlSetUps;
    return real(flags);
}

extern "C" void curl_global_cleanup() {
    static const auto real = reinterpret_cast<void (*)()>(dlsym(RTLD_NEXT, "curl_global_cleanup"));
    --curlSetUps;
    real();
}

namespace {

bool HoldsCookie(const std::string& path, const std::string& name) {
    return ReadFileBytes(path).find("\t" + name + "\t") != std::string::npos;
}

// An engine thread that runs until the gate opens.
std::promise<void> StartHeldThread() {
    std::promise<void> gate;
    const bool started =
        app::StartEngineThread([wait = gate.get_future().share()] { wait.wait(); });
    EXPECT_TRUE(started);
    return gate;
}

} // namespace

TEST(NetworkSession, TheEndSendsIdleThreadsAwayWaitsForTheRestAndSavesTheCookies) {
    ASSERT_TRUE(app::WaitForEngineThreads(5s));
    testing_support::LoopbackServer server;
    server.server().Get("/", [](const httplib::Request&, httplib::Response& response) {
        response.set_header("Set-Cookie", "visit=1; Path=/; Max-Age=3600");
        response.set_content("page", "text/html");
    });
    server.start();
    TempDir dir;
    const std::string cookies = dir.file("data/cookies.txt");
    // A wait shorter than the time an idle fetch thread waits for more work.
    net::NetworkSession session(cookies, 5s);
    ASSERT_EQ(net::TimedFetch(server.url("/"), 5), "page");
    // The fetch thread now waits for the next exchange; the cookie saver for changes.
    EXPECT_GE(app::LiveEngineThreads(), 2u);

    const net::NetworkSession::Outcome outcome = session.finish();
    EXPECT_TRUE(outcome.threadsEnded);
    EXPECT_TRUE(outcome.cookiesSaved);
    EXPECT_EQ(app::LiveEngineThreads(), 0u);
    EXPECT_TRUE(HoldsCookie(cookies, "visit"));
    // Ended once; a second end (the destructor's) finds the same.
    EXPECT_TRUE(session.finish().threadsEnded);
}

TEST(NetworkSession, AThreadStillRunningAfterTheBoundDoesNotHoldTheEndUp) {
    ASSERT_TRUE(app::WaitForEngineThreads(5s));
    TempDir dir;
    const std::string cookies = dir.file("cookies.txt");
    std::promise<void> gate;
    {
        net::NetworkSession session(cookies, 50ms);
        gate = StartHeldThread();
        ASSERT_TRUE(net::CookieStore::instance().setCookie("http://example.com/", "kept",
                                                           "1; max-age=3600"));
        const net::NetworkSession::Outcome outcome = session.finish();
        EXPECT_FALSE(outcome.threadsEnded);
        EXPECT_TRUE(outcome.cookiesSaved);
        EXPECT_TRUE(HoldsCookie(cookies, "kept"));
    }
    gate.set_value();
    EXPECT_TRUE(app::WaitForEngineThreads(5s));
    net::CookieStore::instance().openFile("");
}

TEST(NetworkSessionDeathTest, EndsTheProcessWithItsStatusWhenAThreadIsStillRunning) {
    // The child is a fork of this test, so it writes the file this test reads; this test's own
    // process runs no other thread (every test runs in a process of its own).
    GTEST_FLAG_SET(death_test_style, "fast");
    TempDir dir;
    const std::string cookies = dir.file("cookies.txt");
    EXPECT_EXIT(
        {
            net::NetworkSession session(cookies, 50ms);
            std::promise<void> gate = StartHeldThread();
            net::CookieStore::instance().setCookie("http://example.com/", "last", "1; max-age=60");
            std::fputs("ending", stderr);
            std::exit(session.end(7) + 100); // end() itself ends the process
        },
        ::testing::ExitedWithCode(7), "ending");
    EXPECT_TRUE(HoldsCookie(cookies, "last"));
}

TEST(NetworkSession, SetsLibcurlUpOnceAndTearsItDownForReal) {
    ASSERT_TRUE(app::WaitForEngineThreads(5s));
    testing_support::LoopbackServer server;
    server.server().Get("/", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("page", "text/html");
    });
    server.start();
    net::ReleaseCurl(); // an earlier test may have left it set up
    const int before = curlSetUps;
    {
        TempDir dir;
        net::NetworkSession session(dir.file("cookies.txt"));
        // Every exchange and the cookie store make sure libcurl is set up: once is all it takes.
        ASSERT_EQ(net::TimedFetch(server.url("/"), 5), "page");
        EXPECT_EQ(curlSetUps, before + 1);
        EXPECT_TRUE(session.finish().threadsEnded);
    }
    // libcurl's own count of set-ups is back where it was: its tear-down really ran.
    EXPECT_EQ(curlSetUps, before);
}

TEST(NetworkSession, EndReturnsTheStatusWhenEveryThreadEnded) {
    ASSERT_TRUE(app::WaitForEngineThreads(5s));
    TempDir dir;
    net::NetworkSession session(dir.file("cookies.txt"));
    EXPECT_EQ(session.end(3), 3);
    EXPECT_EQ(app::LiveEngineThreads(), 0u);
}
