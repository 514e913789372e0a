/*
 * Checks the process-wide CookieStore on its own, with no exchange. Each test files cookies
 * through setCookie or putCookie, reads them back through list(), and, where a file is open,
 * checks the bytes that save() or the background saver wrote. Because every test shares the
 * singleton, the fixture detaches it from any file and empties it before and after each test. It
 * also restores the listener and the save interval, so changes made by one test do not carry into
 * the next. The last two tests use the default-path function and a separate local store.
 */
#include "net/CookieStore.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <thread>

using namespace net;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

// TearDown clears the change listener and sets the save interval back to two seconds, so a test
// that changes either leaves no trace.
class CookieStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        store().openFile("");
        store().clear();
    }
    void TearDown() override {
        store().setChangeListener({});
        store().openFile("");
        store().clear();
        store().setSaveInterval(std::chrono::seconds(2));
    }
    static CookieStore& store() { return CookieStore::instance(); }

    // Returns a copy of the first cookie with that name in any domain, or nullopt. The tests keep
    // names unique, so one match is enough.
    static std::optional<StoredCookie> Find(const std::string& name) {
        for (StoredCookie& cookie : store().list()) {
            if (cookie.name == name)
                return cookie;
        }
        return std::nullopt;
    }
};

// Only the permission bits are kept, so 0600 compares equal whatever the file type. If stat fails,
// the zeroed struct yields 0.
int ModeOf(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return static_cast<int>(info.st_mode & 0777);
}

} // namespace

TEST_F(CookieStoreTest, FilesCookiesWithTheirAttributes) {
    struct Case {
        std::string address, name, data;
        std::string domain, path, value;
        bool subdomains = false, secure = false, httpOnly = false;
    } cases[] = {
        {"http://example.com", "sid", "abc", "example.com", "/", "abc"},
        {"http://Example.com:8080/a/b/c?x=1", "p1", "1", "example.com", "/a/b", "1"},
        {"http://example.com", "p2", " 1 ; path=/x; secure; HttpOnly", "example.com", "/x", "1",
         false, true, true},
        {"http://shop.example.com/", "d1", "1; domain=.example.com", "example.com", "/", "1", true},
        {"http://example.com/", "d2", "1; Domain=EXAMPLE.com", "example.com", "/", "1", true},
        {"http://127.0.0.1:5000/x", "ip", "1; path=/", "127.0.0.1", "/", "1"},
        {"https://secure.example.com/", "s", "v=w", "secure.example.com", "/", "v=w"},
        {"http://example.com", "empty", "", "example.com", "/", ""},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(store().setCookie(c.address, c.name, c.data)) << c.name;
        std::optional<StoredCookie> cookie = Find(c.name);
        ASSERT_TRUE(cookie.has_value()) << c.name;
        EXPECT_EQ(cookie->domain, c.domain) << c.name;
        EXPECT_EQ(cookie->path, c.path) << c.name;
        EXPECT_EQ(cookie->value, c.value) << c.name;
        EXPECT_EQ(cookie->includeSubdomains, c.subdomains) << c.name;
        EXPECT_EQ(cookie->secure, c.secure) << c.name;
        EXPECT_EQ(cookie->httpOnly, c.httpOnly) << c.name;
        // None of these carry max-age or expires, and an expiry of 0 marks a session cookie.
        EXPECT_EQ(cookie->expires, 0) << c.name; // session cookies
    }
}

// Each case is refused as a whole, and the check after the loop confirms that a refusal files
// nothing.
TEST_F(CookieStoreTest, RefusesWhatIsNoCookie) {
    struct Case {
        std::string address, name, data;
    } cases[] = {
        {"http:///x", "a", "1"},                             // no host
        {"http://exa mple.com/", "a", "1"},                  // space in the host
        {"http://example.com", "", "1"},                     // no name
        {"http://example.com", "a b", "1"},                  // space in the name
        {"http://example.com", "a;b", "1"},                  // separator in the name
        {"http://example.com", "a", "1\r\nSet-Cookie: b=2"}, // line break in the value
        {"http://example.com", "a", "x\ty"},                 // tab in the value
        {"http://example.com", "a", "1; domain=other.com"},  // foreign domain
        {"http://example.com", "a", "1; domain=com"},        // a whole top-level domain
        {"http://127.0.0.1/", "a", "1; domain=0.0.1"},       // part of an address
    };
    for (const Case& c : cases)
        EXPECT_FALSE(store().setCookie(c.address, c.name, c.data)) << c.name << " " << c.data;
    EXPECT_TRUE(store().list().empty());
}

TEST_F(CookieStoreTest, ExpiryReplacementAndRemoval) {
    // The time is taken before the calls, and the 5-second tolerance below absorbs a slow machine.
    long long now = static_cast<long long>(std::time(nullptr));
    ASSERT_TRUE(store().setCookie("http://example.com", "m", "1; max-age=100"));
    ASSERT_TRUE(
        store().setCookie("http://example.com", "e", "1; expires=Wed, 01 Jan 2031 00:00:00 GMT"));
    // max-age wins over expires, whatever their order.
    ASSERT_TRUE(store().setCookie("http://example.com", "both",
                                  "1; expires=Wed, 01 Jan 2031 00:00:00 GMT; max-age=50"));
    EXPECT_NEAR(static_cast<double>(Find("m")->expires), static_cast<double>(now + 100), 5);
    // The expires attribute converted to seconds since the epoch.
    EXPECT_EQ(Find("e")->expires, 1924992000);
    EXPECT_NEAR(static_cast<double>(Find("both")->expires), static_cast<double>(now + 50), 5);

    // Setting the same name, domain and path replaces the value in place, so the count stays at
    // three.
    ASSERT_TRUE(store().setCookie("http://example.com", "m", "2; max-age=100"));
    EXPECT_EQ(Find("m")->value, "2");
    EXPECT_EQ(store().list().size(), 3u);

    // max-age=0 and an expires in the past both remove the cookie, yet setCookie still reports
    // success. The third cookie is untouched.
    ASSERT_TRUE(store().setCookie("http://example.com", "m", "x; max-age=0"));
    ASSERT_TRUE(
        store().setCookie("http://example.com", "e", "x; expires=Thu, 01 Jan 1970 00:00:01 GMT"));
    EXPECT_FALSE(Find("m").has_value());
    EXPECT_FALSE(Find("e").has_value());
    EXPECT_TRUE(Find("both").has_value());
}

// Both missing folders are created. The innermost folder is checked for 0700 and the file for
// 0600, and only the cookie with an expiry is written.
TEST_F(CookieStoreTest, PersistsOnlyLastingCookiesToAPrivateFile) {
    TempDir dir;
    std::string path = dir.file("data/tallowmere/cookies.txt");
    ASSERT_TRUE(store().openFile(path));
    EXPECT_EQ(store().filePath(), path);
    ASSERT_TRUE(store().setCookie("http://example.com", "lasting", "1; max-age=3600"));
    ASSERT_TRUE(store().setCookie("http://example.com", "session", "2"));
    ASSERT_TRUE(store().save());

    std::string content = ReadFileBytes(path);
    EXPECT_NE(content.find("\tlasting\t1"), std::string::npos) << content;
    EXPECT_EQ(content.find("session"), std::string::npos) << content;
    EXPECT_EQ(ModeOf(path), 0600);
    EXPECT_EQ(ModeOf(dir.file("data/tallowmere")), 0700);

    // Removing a cookie removes it from the file too.
    ASSERT_TRUE(store().setCookie("http://example.com", "lasting", "1; max-age=0"));
    ASSERT_TRUE(store().save());
    EXPECT_EQ(ReadFileBytes(path).find("lasting"), std::string::npos);
}

TEST_F(CookieStoreTest, ManyCookiesAreSavedInOneWrite) {
    TempDir dir;
    std::string path = dir.file("cookies.txt");
    // A long interval: nothing but save() writes during this test.
    store().setSaveInterval(std::chrono::seconds(30));
    ASSERT_TRUE(store().openFile(path));
    for (int i = 0; i < 30; ++i) {
        ASSERT_TRUE(
            store().setCookie("http://example.com", "c" + std::to_string(i), "v; max-age=3600"));
    }
    // After 30 accepted cookies the file still does not exist, which proves setCookie itself never
    // writes.
    EXPECT_FALSE(std::filesystem::exists(path)) << "written once per cookie";
    ASSERT_TRUE(store().save());
    std::string content = ReadFileBytes(path);
    for (int i = 0; i < 30; ++i)
        EXPECT_NE(content.find("\tc" + std::to_string(i) + "\tv"), std::string::npos) << i;
    EXPECT_EQ(ModeOf(path), 0600);

    // Session cookies alone leave the file as it is.
    std::filesystem::remove(path);
    // With only a session cookie pending, save() succeeds without recreating the removed file.
    ASSERT_TRUE(store().setCookie("http://example.com", "session", "1"));
    ASSERT_TRUE(store().save());
    EXPECT_FALSE(std::filesystem::exists(path));

    // Opening another file first saves the changes of the one open so far.
    ASSERT_TRUE(store().setCookie("http://example.com", "late", "1; max-age=3600"));
    // Switching to other.txt first writes the pending "late" cookie to cookies.txt.
    ASSERT_TRUE(store().openFile(dir.file("other.txt")));
    EXPECT_NE(ReadFileBytes(path).find("\tlate\t1"), std::string::npos);
    // The file and its lock file are the only files in the folder besides the new one: no
    // temporary file is left behind.
    std::set<std::string> names;
    // other.txt is absent because opening a file does not create it. The lock file beside
    // cookies.txt stays after saving.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"cookies.txt", "cookies.txt.lock"}));
}

TEST_F(CookieStoreTest, TheSaverWritesWithoutBeingAsked) {
    TempDir dir;
    std::string path = dir.file("cookies.txt");
    // A 20 ms interval makes the background saver write soon after the change. The loop below
    // polls for up to three seconds.
    store().setSaveInterval(std::chrono::milliseconds(20));
    ASSERT_TRUE(store().openFile(path));
    ASSERT_TRUE(store().setCookie("http://example.com", "kept", "1; max-age=3600"));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!std::filesystem::exists(path) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NE(ReadFileBytes(path).find("\tkept\t1"), std::string::npos);
}

// putCookie stores the given fields as they stand, except that the domain is lowercased
// ("Shop.Example.com" becomes "shop.example.com"). The listener counts each accepted change once.
TEST_F(CookieStoreTest, PutCookieFilesTheCookieAsItStands) {
    int changes = 0;
    store().setChangeListener([&changes] { ++changes; });
    StoredCookie cookie;
    cookie.domain = "Shop.Example.com";
    cookie.includeSubdomains = true;
    cookie.path = "/member";
    cookie.secure = true;
    cookie.httpOnly = true;
    cookie.expires = 1924992000;
    cookie.name = "sid";
    cookie.value = "a=b";
    ASSERT_TRUE(store().putCookie(cookie));
    std::optional<StoredCookie> filed = Find("sid");
    ASSERT_TRUE(filed.has_value());
    EXPECT_EQ(filed->domain, "shop.example.com");
    EXPECT_TRUE(filed->includeSubdomains);
    EXPECT_EQ(filed->path, "/member");
    EXPECT_TRUE(filed->secure);
    EXPECT_TRUE(filed->httpOnly);
    EXPECT_EQ(filed->expires, 1924992000);
    EXPECT_EQ(filed->value, "a=b");
    EXPECT_EQ(changes, 1);

    struct Bad {
        const char* what;
        std::function<void(StoredCookie&)> spoil;
    } bad[] = {
        {"no domain", [](StoredCookie& c) { c.domain.clear(); }},
        {"space in the domain", [](StoredCookie& c) { c.domain = "a b.com"; }},
        {"no name", [](StoredCookie& c) { c.name.clear(); }},
        {"line break in the value", [](StoredCookie& c) { c.value = "1\r\nx"; }},
        {"relative path", [](StoredCookie& c) { c.path = "member"; }},
        {"tab in the path", [](StoredCookie& c) { c.path = "/a\tb"; }},
    };
    for (const Bad& b : bad) {
        StoredCookie spoilt = cookie;
        // Renaming first means a spoilt cookie that was wrongly accepted would add a second entry
        // rather than replace sid, which the size check after the loop would catch.
        spoilt.name = "other";
        b.spoil(spoilt);
        EXPECT_FALSE(store().putCookie(spoilt)) << b.what;
    }
    // Refused puts neither add a cookie nor call the listener; the count checked further down is
    // still only 2 after the next accepted put.
    EXPECT_EQ(store().list().size(), 1u);

    // An expiry in the past removes it.
    cookie.expires = 1;
    ASSERT_TRUE(store().putCookie(cookie));
    EXPECT_FALSE(Find("sid").has_value());
    EXPECT_EQ(changes, 2);

    // Once the listener is cleared, a later change reaches no one and the counter stays at 2.
    store().setChangeListener({});
    ASSERT_TRUE(store().setCookie("http://example.com", "quiet", "1"));
    EXPECT_EQ(changes, 2);
}

// The file holds a header comment, a blank line, and a line marked with the "#HttpOnly_" prefix
// and ending in CRLF. Loading turns that prefix into httpOnly, drops the leading dot of
// ".example.org", and skips "old" because its expiry of 1000 has passed.
TEST_F(CookieStoreTest, LoadsAFileAndNarrowsItsMode) {
    TempDir dir;
    std::string path = dir.file("cookies.txt");
    WriteFileBytes(path, "# Netscape HTTP Cookie File\n"
                         "\n"
                         "example.com\tFALSE\t/\tFALSE\t1924992000\tkept\tyes\n"
                         "#HttpOnly_.example.org\tTRUE\t/p\tTRUE\t1924992000\thidden\tv\r\n"
                         "example.com\tFALSE\t/\tFALSE\t1000\told\tgone\n");
    ::chmod(path.c_str(), 0644);
    ASSERT_TRUE(store().openFile(path));
    // Opening the file narrows its mode from 0644 to 0600.
    EXPECT_EQ(ModeOf(path), 0600);

    std::optional<StoredCookie> kept = Find("kept");
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->value, "yes");
    EXPECT_EQ(kept->expires, 1924992000);
    std::optional<StoredCookie> hidden = Find("hidden");
    ASSERT_TRUE(hidden.has_value());
    EXPECT_EQ(hidden->domain, "example.org");
    EXPECT_TRUE(hidden->includeSubdomains);
    EXPECT_TRUE(hidden->httpOnly);
    EXPECT_TRUE(hidden->secure);
    EXPECT_EQ(hidden->path, "/p");
    EXPECT_FALSE(Find("old").has_value());
}

TEST_F(CookieStoreTest, MissingFileStartsEmptyAndUnreadableFileIsRefused) {
    TempDir dir;
    // A file whose folder does not exist yet is accepted as an empty store.
    EXPECT_TRUE(store().openFile(dir.file("none/cookies.txt")));
    EXPECT_TRUE(store().list().empty());
    // A folder where the file should be cannot be read as one.
    EXPECT_FALSE(store().openFile(dir.path().string()));
}

// HOME and XDG_DATA_HOME are saved and restored around the test. An absolute XDG_DATA_HOME gives
// "<it>/tallowmere/cookies.txt"; a relative or unset one falls back to
// "<HOME>/.local/share/tallowmere/cookies.txt".
TEST(CookieFilePath, FollowsTheDataFolderOfTheUser) {
    std::string savedData = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", "/home/someone", 1);
    ::setenv("XDG_DATA_HOME", "/data/someone", 1);
    EXPECT_EQ(DefaultCookieFilePath(), "/data/someone/tallowmere/cookies.txt");
    ::setenv("XDG_DATA_HOME", "relative/path", 1); // not absolute: ignored
    EXPECT_EQ(DefaultCookieFilePath(), "/home/someone/.local/share/tallowmere/cookies.txt");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(DefaultCookieFilePath(), "/home/someone/.local/share/tallowmere/cookies.txt");
    ::setenv("HOME", savedHome.c_str(), 1);
    // An empty saved value is treated as unset, so the variable stays removed.
    if (!savedData.empty())
        ::setenv("XDG_DATA_HOME", savedData.c_str(), 1);
}

// A reader that saw the same change count has seen every cookie as it is: each change moves it.
TEST_F(CookieStoreTest, EveryChangeMovesTheChangeCount) {
    // A local store starts its own count, untouched by the shared instance. Each of the four
    // changes (set, put, removal by max-age=0, clear) must raise the count, while list() must
    // leave it unchanged.
    CookieStore store;
    std::uint64_t seen = store.changeCount();
    const std::vector<std::function<void()>> changes = {
        [&] { store.setCookie("http://a.example/", "one", "1; path=/"); },
        [&] { store.putCookie({"a.example", false, "/", false, false, 0, "two", "2"}); },
        [&] { store.setCookie("http://a.example/", "one", "; max-age=0"); },
        [&] { store.clear(); },
    };
    for (const auto& change : changes) {
        change();
        EXPECT_GT(store.changeCount(), seen);
        seen = store.changeCount();
    }
    store.list();
    EXPECT_EQ(store.changeCount(), seen);
}
