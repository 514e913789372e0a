// What the last session left, offered at the next start: the list's copy with the package run
// that did not end (only while its journal holds rows), in one question; and what a clean end
// keeps.

#include "package/LeftWork.h"
#include "package/RunJournal.h"
#include "support/TempDir.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>

using namespace package;
using namespace text::literals;
using collect::PreviousSession;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

collect::ListCopy CopyOf(int rows) {
    collect::ListCopy copy;
    for (int n = 1; n <= rows; ++n)
        copy.rows.push_back({"宝贝"_gbk, "1", "http://x/", std::to_string(n)});
    copy.savedAt = 1700000000;
    return copy;
}

// A journal beside `package` with `entries` rows.
void WriteJournal(const std::string& package, int entries) {
    std::string bytes = JournalHeaderBytes(package, 5, "");
    for (int n = 1; n <= entries; ++n)
        bytes += JournalEntryBytes({n, std::to_string(n), 5, "row\r\n", {}});
    WriteFileBytes(JournalPath(package), bytes);
}

} // namespace

TEST(LeftWork, TheRunIsOfferedWithTheListWhileItsJournalHoldsRows) {
    TempDir dir;
    const std::string package = dir.file("goods.csv");
    PreviousSession previous;
    previous.end = PreviousSession::End::Unclean;
    previous.copy = CopyOf(7);
    previous.packagePath = package;

    // No journal (the package was written, or the run stopped): the list alone, asked as ever.
    LeftWork work = FindLeftWork(previous);
    ASSERT_TRUE(work.any());
    EXPECT_EQ(work.packagePath, "");
    EXPECT_EQ(LeftWorkQuestion(work), collect::RestoreListQuestion(*previous.copy));

    // A journal with only its header, or not ours: nothing to continue.
    WriteJournal(package, 0);
    EXPECT_EQ(FindLeftWork(previous).packagePath, "");
    WriteFileBytes(JournalPath(package), "name||1||9.90||http://x/\r\n");
    EXPECT_EQ(FindLeftWork(previous).packagePath, "");

    WriteJournal(package, 3);
    work = FindLeftWork(previous);
    EXPECT_EQ(work.packagePath, package);
    EXPECT_EQ(work.finishedProducts, 3);
    const std::string question = LeftWorkQuestion(work);
    for (const std::string& part :
         {"上次程序没有正常退出。"_gbk, "共 7 个宝贝"_gbk, package,
          "断点记录里已有 3 个宝贝完成"_gbk, "并把保存路径设为这个数据包"_gbk})
        EXPECT_NE(question.find(part), std::string::npos) << text::GbkToUtf8(part);

    // Kept at a clean end: said so; without a list copy the run alone is offered.
    previous.end = PreviousSession::End::Kept;
    previous.copy.reset();
    work = FindLeftWork(previous);
    ASSERT_TRUE(work.any());
    EXPECT_FALSE(work.uncleanEnd);
    EXPECT_NE(LeftWorkQuestion(work).find("上次退出时保留了宝贝列表"_gbk), std::string::npos);
    EXPECT_EQ(LeftWorkQuestion(work).find("宝贝列表有一份副本"_gbk), std::string::npos);

    // A clean end that kept nothing, or another window: nothing, whatever is on the disk.
    for (PreviousSession::End end : {PreviousSession::End::Clean, PreviousSession::End::OtherWindow,
                                     PreviousSession::End::NoDataFolder}) {
        previous.end = end;
        previous.copy = CopyOf(2);
        EXPECT_FALSE(FindLeftWork(previous).any());
    }
}

TEST(LeftWork, ACleanEndKeepsTheListByTheSettingOrForAKeptRun) {
    const struct {
        bool setting;
        std::size_t rows;
        bool runKept;
        bool keep;
    } cases[] = {
        {true, 3, false, true}, {true, 0, false, false}, {false, 3, false, false},
        {false, 3, true, true}, {false, 0, true, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeepListAtEnd(c.setting, c.rows, c.runKept), c.keep)
            << c.setting << " " << c.rows << " " << c.runKept;
    const std::string question = KeepRunQuestion("/tmp/g.csv");
    EXPECT_NE(question.find("/tmp/g.csv"), std::string::npos);
    EXPECT_NE(question.find("下次启动时接着生成吗"_gbk), std::string::npos);
}
