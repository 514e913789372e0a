// Two stores keeping one cookie file, as two programs of the same user do: each save merges
// with what the file holds now, under the file's lock, so neither loses what the other wrote.

#include "net/CookieStore.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <map>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

using net::CookieStore;
using net::StoredCookie;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

constexpr const char* kSite = "http://shop.example.com/";

// name -> value of the cookies a store holds.
std::map<std::string, std::string> Held(const CookieStore& store) {
    std::map<std::string, std::string> cookies;
    for (const StoredCookie& cookie : store.list())
        cookies[cookie.name] = cookie.value;
    return cookies;
}

// name -> value of the cookies a cookie file holds.
std::map<std::string, std::string> InFile(const std::string& path) {
    std::map<std::string, std::string> cookies;
    const std::string bytes = ReadFileBytes(path);
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        const std::string line = bytes.substr(start, end - start);
        start = end == std::string::npos ? bytes.size() : end + 1;
        if (line.empty() || (line[0] == '#' && line.rfind("#HttpOnly_", 0) != 0))
            continue;
        std::size_t value = line.rfind('\t');
        std::size_t name = line.rfind('\t', value - 1);
        cookies[line.substr(name + 1, value - name - 1)] = line.substr(value + 1);
    }
    return cookies;
}

// A store with the file open and no saver: in these tests only save() writes.
class OpenStore {
public:
    explicit OpenStore(const std::string& path) {
        EXPECT_TRUE(store.openFile(path));
        store.stopSaver();
    }
    void set(const std::string& name, const std::string& data) {
        ASSERT_TRUE(store.setCookie(kSite, name, data)) << name;
    }
    CookieStore store;
};

class CookieFileMergeTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFileBytes(path_, "# Netscape HTTP Cookie File\n"
                              "shop.example.com\tFALSE\t/\tFALSE\t1924992000\tlogin\tfirst\n");
    }
    TempDir dir_;
    const std::string path_ = dir_.file("cookies.txt");
};

using Cookies = std::map<std::string, std::string>;

} // namespace

TEST_F(CookieFileMergeTest, TwoStoresSavingOneFileLoseNothing) {
    OpenStore a(path_), b(path_);
    a.set("a1", "1; max-age=3600");
    b.set("b1", "2; max-age=3600");
    a.set("both", "from-a; max-age=3600");
    b.set("both", "from-b; max-age=3600");

    ASSERT_TRUE(a.store.save());
    ASSERT_TRUE(b.store.save());
    // A cookie both changed holds the later save's value.
    EXPECT_EQ(InFile(path_),
              (Cookies{{"login", "first"}, {"a1", "1"}, {"b1", "2"}, {"both", "from-b"}}));
    // The later saver took in what the other one wrote; the earlier one does at its next save,
    // which has nothing of its own to write.
    EXPECT_EQ(Held(b.store), InFile(path_));
    const std::string before = ReadFileBytes(path_);
    ASSERT_TRUE(a.store.save());
    EXPECT_EQ(ReadFileBytes(path_), before);
    EXPECT_EQ(Held(a.store), InFile(path_));
}

TEST_F(CookieFileMergeTest, RemovedAndExpiredCookies) {
    OpenStore a(path_), b(path_);
    a.set("keep", "k; max-age=3600");
    a.set("renewed", "old; max-age=3600");
    a.set("short", "s; max-age=1");
    ASSERT_TRUE(a.store.save());
    ASSERT_TRUE(b.store.save()); // b now holds every cookie of the file

    // a logs out; b meanwhile renews one cookie that a then removes as well.
    a.set("login", "x; max-age=0");
    b.set("renewed", "new; max-age=3600");
    ASSERT_TRUE(b.store.save());
    a.set("renewed", "x; max-age=0");
    ASSERT_TRUE(a.store.save());
    // The login a removed is gone; the cookie b set anew after a had read it stays, and a
    // takes it in.
    EXPECT_EQ(InFile(path_).count("login"), 0u);
    EXPECT_EQ(InFile(path_)["renewed"], "new");
    EXPECT_EQ(Held(a.store)["renewed"], "new");

    // b learns of the logout at its next save.
    b.set("other", "o; max-age=3600");
    ASSERT_TRUE(b.store.save());
    EXPECT_EQ(Held(b.store).count("login"), 0u);
    EXPECT_EQ(InFile(path_).count("login"), 0u);

    // An expired cookie leaves the file at the next save, whoever makes it.
    const auto expiry = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (Held(b.store).count("short") != 0 && std::chrono::steady_clock::now() < expiry)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    b.set("other", "o2; max-age=3600");
    ASSERT_TRUE(b.store.save());
    EXPECT_EQ(InFile(path_), (Cookies{{"keep", "k"}, {"renewed", "new"}, {"other", "o2"}}));
}

TEST_F(CookieFileMergeTest, ASessionCookieHeldIsNotReplacedByTheFilesCookie) {
    OpenStore a(path_), b(path_);
    a.set("sid", "session-of-a");
    b.set("sid", "lasting-of-b; max-age=3600");
    ASSERT_TRUE(b.store.save());
    ASSERT_TRUE(a.store.save());
    EXPECT_EQ(Held(a.store)["sid"], "session-of-a");
    EXPECT_EQ(InFile(path_)["sid"], "lasting-of-b");
    // Nor does it remove the file's cookie at a later save.
    a.set("other", "1; max-age=3600");
    ASSERT_TRUE(a.store.save());
    EXPECT_EQ(InFile(path_)["sid"], "lasting-of-b");

    // A lasting cookie the store held and an answer then turned into a session cookie is gone
    // from the file.
    a.set("kept", "lasting; max-age=3600");
    ASSERT_TRUE(a.store.save());
    a.set("kept", "session");
    ASSERT_TRUE(a.store.save());
    EXPECT_EQ(InFile(path_).count("kept"), 0u);
}

TEST_F(CookieFileMergeTest, StoresSavingAtOnceTakeTurns) {
    constexpr int kEach = 25;
    OpenStore a(path_), b(path_);
    auto saveMany = [](OpenStore& store, const std::string& prefix) {
        for (int i = 0; i < kEach; ++i) {
            store.set(prefix + std::to_string(i), "v; max-age=3600");
            EXPECT_TRUE(store.store.save());
        }
    };
    std::thread first(saveMany, std::ref(a), "a");
    std::thread second(saveMany, std::ref(b), "b");
    first.join();
    second.join();
    const Cookies saved = InFile(path_);
    EXPECT_EQ(saved.size(), 1u + 2 * kEach);
    for (int i = 0; i < kEach; ++i) {
        EXPECT_EQ(saved.count("a" + std::to_string(i)), 1u) << i;
        EXPECT_EQ(saved.count("b" + std::to_string(i)), 1u) << i;
    }
}

TEST_F(CookieFileMergeTest, ASaveThatCannotLockTheFileLeavesItAsItWas) {
    OpenStore a(path_);
    a.set("late", "1; max-age=3600");
    const int holder = ::open((path_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    EXPECT_FALSE(a.store.save());
    EXPECT_EQ(InFile(path_), (Cookies{{"login", "first"}}));
    ::close(holder);
    EXPECT_TRUE(a.store.save());
    EXPECT_EQ(InFile(path_), (Cookies{{"login", "first"}, {"late", "1"}}));
}
