// The copy of the product list: its bytes read back exactly and anything else refused; the
// keeper that writes it a moment after a change (once for a whole burst), tells an unclean end
// from a clean one at the next start, gives the copy back, and keeps out of another window's way.

#include "app/RecordFile.h"
#include "collect/ListCopyKeeper.h"
#include "support/TempDir.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <sys/stat.h>

using namespace collect;
using namespace text::literals;
using namespace std::chrono_literals;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

std::vector<ProductListRow> SomeRows(int count) {
    std::vector<ProductListRow> rows;
    for (int n = 1; n <= count; ++n)
        rows.push_back({"宝贝 "_gbk + std::to_string(n), n % 2 ? "9.90" : "",
                        "http://detail.1688.com/offer/" + std::to_string(n) + ".html",
                        std::to_string(610000000000LL + n)});
    return rows;
}

// The list's thread is the test's: delayed tasks wait until the test lets the moment come.
class ManualHost : public ListCopyHost {
public:
    void post(std::function<void()> task) override {
        std::lock_guard lock(mutex_);
        posted_.push_back(std::move(task));
    }
    void runLater(std::chrono::milliseconds delay, std::function<void()> task) override {
        delays.push_back(delay);
        later_.push_back(std::move(task));
    }
    void appendLogLine(const std::string& line) override { lines.push_back(line); }

    // The delay of every waiting task is over.
    void passTime() {
        std::deque<std::function<void()>> due;
        due.swap(later_);
        for (auto& task : due)
            task();
    }
    void runPosted() {
        std::deque<std::function<void()>> posted;
        {
            std::lock_guard lock(mutex_);
            posted.swap(posted_);
        }
        for (auto& task : posted)
            task();
    }

    std::vector<std::chrono::milliseconds> delays;
    std::vector<std::string> lines;

private:
    std::deque<std::function<void()>> later_;
    std::mutex mutex_;
    std::deque<std::function<void()>> posted_;
};

class ListCopyKeeperTest : public ::testing::Test {
protected:
    std::optional<ListCopy> copyOnDisk() const {
        return ParseListCopy(ReadFileBytes(ListCopyPath(data_)));
    }

    TempDir dir_;
    const std::string data_ = dir_.file("data");
    ManualHost host_;
};

} // namespace

TEST(ListCopy, RowsReadBackExactlyAndAnythingElseIsRefused) {
    std::vector<ProductListRow> rows = SomeRows(3);
    rows.push_back({"名称||带分隔符\r\n和换行"_gbk, "", "", ""}); // what a list file cannot hold
    const std::string bytes = ListCopyBytes(rows, 1700000000);
    const auto copy = ParseListCopy(bytes);
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(copy->savedAt, 1700000000);
    ASSERT_EQ(copy->rows.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(copy->rows[i].name, rows[i].name);
        EXPECT_EQ(copy->rows[i].price, rows[i].price);
        EXPECT_EQ(copy->rows[i].address, rows[i].address);
        EXPECT_EQ(copy->rows[i].offerId, rows[i].offerId);
    }
    EXPECT_TRUE(ParseListCopy(ListCopyBytes({}, 5)).has_value());

    const std::string header =
        app::EncodeRecord({"tallowmere product list copy", "1", "5", "2"}); // two rows promised
    const struct {
        const char* what;
        std::string bytes;
    } refused[] = {
        {"cut short", bytes.substr(0, bytes.size() - 9)},
        {"a row less than its header says", header + app::EncodeRecord({"n", "p", "a", "1"})},
        {"a row of three cells",
         header + app::EncodeRecord({"n", "p", "a"}) + app::EncodeRecord({"n", "p", "a", "1"})},
        {"a package journal", app::EncodeRecord({"tallowmere package journal", "1", "x", "5"})},
        {"a list file", "name||1||9.90||http://x/\r\n"},
        {"nothing", ""},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(ParseListCopy(c.bytes).has_value()) << c.what;
}

TEST_F(ListCopyKeeperTest, ABurstOfChangesIsWrittenOnceAMomentLater) {
    ProductList list;
    ListCopyKeeper keeper(list, host_, data_, 700ms);
    EXPECT_EQ(keeper.begin().end, PreviousSession::End::Clean);
    struct stat info {};
    ASSERT_EQ(stat(data_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u); // a new data folder is the user's alone

    // A crawl appends row after row: one write, once the moment has come.
    for (const ProductListRow& row : SomeRows(300))
        list.append(row);
    EXPECT_EQ(host_.delays, std::vector<std::chrono::milliseconds>{700ms});
    EXPECT_FALSE(std::filesystem::exists(ListCopyPath(data_)));
    host_.passTime();
    ASSERT_TRUE(keeper.waitUntilSaved(5s));
    ASSERT_TRUE(copyOnDisk().has_value());
    EXPECT_EQ(copyOnDisk()->rows.size(), 300u);
    ASSERT_EQ(stat(ListCopyPath(data_).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Selecting writes nothing; removing rows does.
    list.select(3);
    EXPECT_EQ(host_.delays.size(), 1u);
    list.removeRows({0, 1});
    EXPECT_EQ(host_.delays.size(), 2u);
    host_.passTime();
    ASSERT_TRUE(keeper.waitUntilSaved(5s));
    EXPECT_EQ(copyOnDisk()->rows.size(), 298u);
    EXPECT_EQ(copyOnDisk()->rows.front().offerId, "610000000003");
}

// The first window ends without its clean end (a crash: the session stays open); the next
// start finds the copy and gives it back.
TEST_F(ListCopyKeeperTest, AfterAnUncleanEndTheCopyIsOfferedAndRestored) {
    {
        ProductList list;
        ListCopyKeeper keeper(list, host_, data_);
        keeper.begin();
        list.append(SomeRows(12));
        host_.passTime();
        ASSERT_TRUE(keeper.waitUntilSaved(5s));
    }
    ProductList list;
    ListCopyKeeper keeper(list, host_, data_);
    PreviousSession previous = keeper.begin();
    EXPECT_EQ(previous.end, PreviousSession::End::Unclean);
    ASSERT_TRUE(previous.copy.has_value());
    EXPECT_EQ(previous.copy->rows.size(), 12u);
    const std::string question = RestoreListQuestion(*previous.copy);
    EXPECT_NE(question.find("共 12 个宝贝"_gbk), std::string::npos);
    EXPECT_NE(question.find("年"_gbk), std::string::npos);
    keeper.restore(*previous.copy);
    ASSERT_EQ(list.count(), 12u);
    EXPECT_EQ(list.row(11).offerId, "610000000012");

    // Ended cleanly with a change still waiting for its moment: the change is written, and the
    // next start finds a clean end and offers nothing.
    list.removeRow(0);
    keeper.endCleanly();
    EXPECT_FALSE(std::filesystem::exists(ListSessionPath(data_)));
    EXPECT_EQ(copyOnDisk()->rows.size(), 11u);
    ProductList next;
    ListCopyKeeper nextKeeper(next, host_, data_);
    previous = nextKeeper.begin();
    EXPECT_EQ(previous.end, PreviousSession::End::Clean);
    EXPECT_FALSE(previous.copy.has_value());
}

TEST_F(ListCopyKeeperTest, ADamagedCopyIsRenamedAndADeclinedOneFollowsTheList) {
    {
        ProductList list;
        ListCopyKeeper keeper(list, host_, data_);
        keeper.begin(); // and never ends
    }
    WriteFileBytes(ListCopyPath(data_), "name||1||9.90||http://x/\r\n");
    {
        ProductList list;
        ListCopyKeeper keeper(list, host_, data_);
        const PreviousSession previous = keeper.begin();
        EXPECT_EQ(previous.end, PreviousSession::End::Unclean);
        EXPECT_FALSE(previous.copy.has_value());
        EXPECT_EQ(previous.setAsidePath, ListCopyPath(data_) + ".damaged");
        EXPECT_EQ(ReadFileBytes(ListCopyPath(data_) + ".damaged"), "name||1||9.90||http://x/\r\n");
        list.append(SomeRows(2));
        host_.passTime();
        ASSERT_TRUE(keeper.waitUntilSaved(5s));
    }
    ProductList list;
    ListCopyKeeper keeper(list, host_, data_);
    const PreviousSession previous = keeper.begin();
    ASSERT_TRUE(previous.copy.has_value());
    keeper.discardCopy(); // the user said no: the copy now follows the (empty) list
    host_.passTime();
    ASSERT_TRUE(keeper.waitUntilSaved(5s));
    EXPECT_EQ(copyOnDisk()->rows.size(), 0u);
    EXPECT_EQ(list.count(), 0u);
}

TEST_F(ListCopyKeeperTest, ASecondWindowKeepsNoCopy) {
    ProductList first;
    ListCopyKeeper firstKeeper(first, host_, data_);
    firstKeeper.begin();
    first.append(SomeRows(3));

    ProductList second;
    ListCopyKeeper secondKeeper(second, host_, data_);
    const PreviousSession previous = secondKeeper.begin();
    EXPECT_EQ(previous.end, PreviousSession::End::OtherWindow);
    second.append(SomeRows(5));
    // The first window's change, and the second window's next look at the session.
    EXPECT_EQ(host_.delays, (std::vector<std::chrono::milliseconds>{1000ms, 3000ms}));
    host_.passTime();
    ASSERT_TRUE(firstKeeper.waitUntilSaved(5s));
    EXPECT_EQ(copyOnDisk()->rows.size(), 3u);

    ListCopyKeeper nowhere(second, host_, dir_.file("a-file/data"));
    WriteFileBytes(dir_.file("a-file"), "in the way");
    EXPECT_EQ(nowhere.begin().end, PreviousSession::End::NoDataFolder);
}

// A second window takes the copy over once the first has ended, cleanly or not; the copy an
// unclean end left is set aside, not overwritten.
TEST_F(ListCopyKeeperTest, ASecondWindowTakesTheCopyOverOnceTheFirstHasEnded) {
    for (const bool clean : {true, false}) {
        SCOPED_TRACE(clean ? "clean end" : "unclean end");
        std::filesystem::remove_all(data_);
        host_.lines.clear();
        ProductList first;
        auto firstKeeper = std::make_unique<ListCopyKeeper>(first, host_, data_, 1000ms, 20ms);
        firstKeeper->begin();
        first.append(SomeRows(3));
        host_.passTime();
        ASSERT_TRUE(firstKeeper->waitUntilSaved(5s));

        ProductList second;
        ListCopyKeeper secondKeeper(second, host_, data_, 1000ms, 20ms);
        EXPECT_EQ(secondKeeper.begin().end, PreviousSession::End::OtherWindow);
        second.append(SomeRows(5));
        host_.passTime(); // the first window still runs
        EXPECT_FALSE(secondKeeper.keeping());

        if (clean)
            firstKeeper->endCleanly();
        firstKeeper.reset(); // without a clean end: as after a crash
        host_.passTime();
        ASSERT_TRUE(secondKeeper.keeping());
        host_.passTime();
        ASSERT_TRUE(secondKeeper.waitUntilSaved(5s));
        EXPECT_EQ(copyOnDisk()->rows.size(), 5u);
        ASSERT_FALSE(host_.lines.empty());
        EXPECT_NE(host_.lines.back().find("这个窗口的宝贝列表从现在起保存副本"_gbk),
                  std::string::npos);
        const std::string aside = ListCopyPath(data_) + ".earlier";
        EXPECT_EQ(std::filesystem::exists(aside), !clean);
        if (!clean) {
            EXPECT_EQ(ParseListCopy(ReadFileBytes(aside))->rows.size(), 3u);
        }
        secondKeeper.endCleanly();
    }
}

// A copy that cannot be written is said once in the log.
TEST_F(ListCopyKeeperTest, ACopyThatCannotBeWrittenIsLoggedOnce) {
    ProductList list;
    ListCopyKeeper keeper(list, host_, data_);
    keeper.begin();
    std::filesystem::create_directory(ListCopyPath(data_)); // a folder in the copy's place
    for (int round = 0; round < 2; ++round) {
        list.append(SomeRows(1));
        host_.passTime();
        ASSERT_TRUE(keeper.waitUntilSaved(5s));
    }
    host_.runPosted();
    ASSERT_EQ(host_.lines.size(), 1u);
    EXPECT_NE(host_.lines[0].find("宝贝列表副本写入失败"_gbk), std::string::npos);
}

// A session names the package of its last run; a clean end that keeps the list leaves the
// copy as the list stands and says so, and the next start finds it kept, with that package. A
// session that then ends without its clean end (a kill during a run) is unclean, with its run's
// package; a clean end that keeps nothing leaves nothing to find.
TEST_F(ListCopyKeeperTest, ACleanEndThatKeepsTheListIsFoundAtTheNextStart) {
    {
        ProductList list;
        ListCopyKeeper keeper(list, host_, data_);
        keeper.begin();
        list.append(SomeRows(5));
        keeper.noteRun("/home/me/货/goods.csv"_gbk);
        list.removeRow(0); // still waiting for its moment at the end
        keeper.endCleanly(true);
        EXPECT_TRUE(std::filesystem::exists(ListSessionPath(data_)));
    }
    {
        ProductList list;
        ListCopyKeeper keeper(list, host_, data_);
        const PreviousSession previous = keeper.begin();
        EXPECT_EQ(previous.end, PreviousSession::End::Kept);
        ASSERT_TRUE(previous.copy.has_value());
        EXPECT_EQ(previous.copy->rows.size(), 4u);
        EXPECT_EQ(previous.packagePath, "/home/me/货/goods.csv"_gbk);
        keeper.restore(*previous.copy);
        keeper.noteRun("/tmp/a.csv");
        host_.passTime();
        ASSERT_TRUE(keeper.waitUntilSaved(5s));
    } // no clean end
    {
        ProductList list;
        ListCopyKeeper keeper(list, host_, data_);
        const PreviousSession previous = keeper.begin();
        EXPECT_EQ(previous.end, PreviousSession::End::Unclean);
        ASSERT_TRUE(previous.copy.has_value());
        EXPECT_EQ(previous.copy->rows.size(), 4u);
        EXPECT_EQ(previous.packagePath, "/tmp/a.csv");
        keeper.endCleanly(false);
    }
    ProductList list;
    ListCopyKeeper keeper(list, host_, data_);
    const PreviousSession previous = keeper.begin();
    EXPECT_EQ(previous.end, PreviousSession::End::Clean);
    EXPECT_FALSE(previous.copy.has_value());
    EXPECT_EQ(previous.packagePath, "");
}
