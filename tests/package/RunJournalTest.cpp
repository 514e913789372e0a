// The journal of a package run: entries read back after the run was cut short, a torn last
// record dropped, refused files renamed and never read, one run per package at a time, a full
// disk, and which products the entries of an interrupted run stand for.

#include "package/RunJournal.h"
#include "app/RecordFile.h"
#include "support/TempDir.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace package;
using namespace text::literals;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

// The fingerprint of the runs here: the same for every run, so nothing counts as changed.
const std::string kPrint = "type=0123456789abcdef;";

JournalEntry Entry(int number, const std::string& id, int type = 5) {
    return {number, id, type, "|*|row of " + id + "|*|,1\r\n"};
}

std::vector<std::string> Ids(const std::vector<JournalEntry>& entries) {
    std::vector<std::string> ids;
    for (const JournalEntry& entry : entries)
        ids.push_back(entry.offerId);
    return ids;
}

class RunJournalTest : public ::testing::Test {
protected:
    TempDir dir_;
    // A package path with a Chinese name: paths are GBK texts inside the engine.
    const std::string package_ = text::Utf8ToGbk(dir_.file("货物.csv"));
    const std::string file_ = dir_.file("货物.csv.journal");
};

} // namespace

TEST_F(RunJournalTest, EntriesOfAnInterruptedRunComeBackInTheirOrder) {
    {
        RunJournal journal;
        journal.open(package_, 5, kPrint);
        ASSERT_EQ(journal.state(), RunJournal::State::Open);
        EXPECT_TRUE(journal.entries().empty());
        EXPECT_EQ(journal.path(), package_ + ".journal");
        EXPECT_EQ(ReadFileBytes(file_), JournalHeaderBytes(package_, 5, kPrint));
        struct stat info {};
        ASSERT_EQ(stat(file_.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        for (const char* id : {"3", "1", "2"})
            EXPECT_EQ(journal.append(Entry(std::stoi(id), id)), RunJournal::Append::Kept);
        journal.close(); // the program ends without its package
        EXPECT_EQ(journal.append(Entry(4, "4")), RunJournal::Append::Off);
    }
    RunJournal journal;
    journal.open(package_, 5, kPrint);
    ASSERT_EQ(journal.state(), RunJournal::State::Open);
    EXPECT_EQ(journal.refusal(), RunJournal::Refusal::None);
    EXPECT_EQ(Ids(journal.entries()), (std::vector<std::string>{"3", "1", "2"}));
    EXPECT_EQ(journal.entries()[0].row, Entry(3, "3").row);
    EXPECT_EQ(journal.entries()[0].productNumber, 3);

    // The written package takes the journal with it.
    journal.remove();
    EXPECT_FALSE(std::filesystem::exists(file_));
}

TEST_F(RunJournalTest, ATornLastRecordIsDroppedAndTheNextEntriesFollowTheWholeOnes) {
    WriteFileBytes(file_, JournalHeaderBytes(package_, 5, kPrint) +
                              JournalEntryBytes(Entry(1, "1")) +
                              JournalEntryBytes(Entry(2, "2")).substr(0, 20));
    {
        RunJournal journal;
        journal.open(package_, 5, kPrint);
        ASSERT_EQ(journal.state(), RunJournal::State::Open);
        EXPECT_EQ(Ids(journal.entries()), std::vector<std::string>{"1"});
        EXPECT_EQ(journal.append(Entry(3, "3")), RunJournal::Append::Kept);
    }
    RunJournal journal;
    journal.open(package_, 5, kPrint);
    EXPECT_EQ(Ids(journal.entries()), (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(app::ScanRecords(ReadFileBytes(file_)).ending, app::RecordScan::Ending::Whole);
}

// A kill in the first moments tears the header itself: that journal is begun anew, never set
// aside as damaged.
TEST_F(RunJournalTest, AJournalTornInsideItsHeaderIsBegunAnew) {
    const std::string header = JournalHeaderBytes(package_, 5, kPrint);
    for (std::size_t cut : {std::size_t{1}, header.size() / 2, header.size() - 1}) {
        WriteFileBytes(file_, header.substr(0, cut));
        RunJournal journal;
        journal.open(package_, 5, kPrint);
        EXPECT_EQ(journal.refusal(), RunJournal::Refusal::None) << cut;
        EXPECT_EQ(journal.state(), RunJournal::State::Open) << cut;
        EXPECT_TRUE(journal.entries().empty());
        EXPECT_TRUE(journal.setAsidePath().empty());
        journal.close();
        EXPECT_EQ(ReadFileBytes(file_), header) << cut;
    }
}

// One package however its path is spelled: its journal is continued, never set aside.
TEST_F(RunJournalTest, ThePackageSpelledAnotherWayIsTheSamePackage) {
    std::filesystem::create_directory_symlink(dir_.path(), dir_.file("link"));
    const std::string folder = text::Utf8ToGbk(dir_.path().string());
    const std::string name = "货物.csv"_gbk;
    for (const std::string& spelled :
         {folder + "/./" + name, folder + "//" + name,
          folder + "/../" + text::Utf8ToGbk(dir_.path().filename().string()) + "/" + name,
          text::Utf8ToGbk(dir_.file("link")) + "/" + name}) {
        WriteFileBytes(file_,
                       JournalHeaderBytes(package_, 5, kPrint) + JournalEntryBytes(Entry(1, "1")));
        RunJournal journal;
        journal.open(spelled, 5, kPrint);
        EXPECT_EQ(journal.refusal(), RunJournal::Refusal::None) << text::GbkToUtf8(spelled);
        EXPECT_EQ(Ids(journal.entries()), std::vector<std::string>{"1"})
            << text::GbkToUtf8(spelled);
        journal.close();
    }
}

TEST_F(RunJournalTest, AFileThatIsNoJournalOfThisPackageIsRenamedAndNeverRead) {
    const std::string header = JournalHeaderBytes(package_, 5, kPrint);
    const std::string one = JournalEntryBytes(Entry(1, "1"));
    std::string brokenMiddle = one;
    brokenMiddle[brokenMiddle.size() - 4] ^= 0x01;
    struct Case {
        const char* what;
        std::string bytes;
        RunJournal::Refusal refusal;
        const char* tag;
    };
    const std::vector<Case> cases = {
        {"a list file", "name||1||9.90||http://x/\r\n", RunJournal::Refusal::Damaged, "damaged"},
        {"a record in the middle damaged", header + brokenMiddle + one,
         RunJournal::Refusal::Damaged, "damaged"},
        {"records of another kind of file",
         app::EncodeRecord({"tallowmere product list copy", "1", "0"}),
         RunJournal::Refusal::Damaged, "damaged"},
        {"the journal of another package path",
         JournalHeaderBytes(package_ + ".old", 5, kPrint) + one, RunJournal::Refusal::OtherPackage,
         "other"},
        {"the journal of another package type", JournalHeaderBytes(package_, 4, kPrint) + one,
         RunJournal::Refusal::OtherPackage, "other"},
    };
    for (const Case& c : cases) {
        WriteFileBytes(file_, c.bytes);
        RunJournal journal;
        journal.open(package_, 5, kPrint);
        EXPECT_EQ(journal.refusal(), c.refusal) << c.what;
        EXPECT_EQ(journal.state(), RunJournal::State::Open) << c.what;
        EXPECT_TRUE(journal.entries().empty()) << c.what;
        const std::string aside = file_ + "." + c.tag;
        EXPECT_EQ(journal.setAsidePath(), text::Utf8ToGbk(aside)) << c.what;
        EXPECT_EQ(ReadFileBytes(aside), c.bytes) << c.what;
        EXPECT_EQ(ReadFileBytes(file_), header) << c.what; // a new journal in its place
        journal.remove();
        std::filesystem::remove(aside);
    }
}

TEST_F(RunJournalTest, OneRunOfAPackageAtATime) {
    RunJournal first;
    first.open(package_, 5, kPrint);
    ASSERT_EQ(first.state(), RunJournal::State::Open);
    ASSERT_EQ(first.append(Entry(1, "1")), RunJournal::Append::Kept);

    RunJournal second;
    second.open(package_, 5, kPrint);
    EXPECT_EQ(second.state(), RunJournal::State::Busy);
    EXPECT_EQ(ReadFileBytes(file_),
              JournalHeaderBytes(package_, 5, kPrint) + JournalEntryBytes(Entry(1, "1")));

    first.close();
    RunJournal third;
    third.open(package_, 5, kPrint);
    EXPECT_EQ(third.state(), RunJournal::State::Open);
    EXPECT_EQ(Ids(third.entries()), std::vector<std::string>{"1"});
    third.startAfresh(); // the user declined to continue
    EXPECT_TRUE(third.entries().empty());
    EXPECT_EQ(ReadFileBytes(file_), JournalHeaderBytes(package_, 5, kPrint));

    RunJournal unwritable;
    unwritable.open(text::Utf8ToGbk(dir_.file("missing/goods.csv")), 5, kPrint);
    EXPECT_EQ(unwritable.state(), RunJournal::State::Unavailable);
    EXPECT_EQ(unwritable.append(Entry(1, "1")), RunJournal::Append::Off);
}

// A full disk, as the file size limit gives it: the entry that does not fit is cut off again,
// the journal takes no more, and it still goes with the package.
TEST_F(RunJournalTest, AFullDiskKeepsTheWholeRecordsAndStopsTheJournal) {
    RunJournal journal;
    journal.open(package_, 5, kPrint);
    ASSERT_EQ(journal.append(Entry(1, "1")), RunJournal::Append::Kept);
    const std::string kept = ReadFileBytes(file_);

    JournalEntry large = Entry(2, "2");
    large.row = std::string(8192, 'r');
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = kept.size() + 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    const RunJournal::Append appended = journal.append(large);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, SIG_DFL);

    EXPECT_EQ(appended, RunJournal::Append::Failed);
    EXPECT_TRUE(journal.writeFailed());
    EXPECT_EQ(ReadFileBytes(file_), kept);
    EXPECT_EQ(journal.append(Entry(3, "3")), RunJournal::Append::Off);
    journal.remove();
    EXPECT_FALSE(std::filesystem::exists(file_));
}

TEST(RunJournalMatch, EveryEntryTakesOneProductOfItsOwn) {
    struct Case {
        const char* what;
        std::vector<std::string> ids; // the products of the new run, in list order
        std::vector<JournalEntry> entries;
        std::vector<long> matched;
    };
    const std::vector<Case> cases = {
        {"the same list", {"a", "b", "c"}, {Entry(3, "c"), Entry(1, "a")}, {2, 0}},
        {"products moved", {"x", "c", "a"}, {Entry(3, "c"), Entry(1, "a")}, {1, 2}},
        {"a product left the list", {"a", "b"}, {Entry(3, "c"), Entry(1, "a")}, {-1, 0}},
        {"one product listed twice, both finished",
         {"a", "a", "b"},
         {Entry(2, "a"), Entry(1, "a")},
         {1, 0}},
        {"one product listed twice, one finished", {"a", "b", "a"}, {Entry(3, "a")}, {2}},
        // The entry found by its id never takes the product that another names by position.
        {"a moved entry and one in place", {"a", "a"}, {Entry(5, "a"), Entry(1, "a")}, {1, 0}},
        {"an entry of another package type",
         {"a", "b"},
         {Entry(1, "a", 4), Entry(2, "b")},
         {-1, 1}},
        {"more entries than products", {"a"}, {Entry(1, "a"), Entry(1, "a")}, {0, -1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchJournalEntries(c.ids, c.entries, 5), c.matched) << c.what;
}
