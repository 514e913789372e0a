/*
 * Starts a run with its journal: OpenJournalForRun opens it and tells the host about a busy,
 * refused or unwritable journal, and ResumeFromJournal then offers the interrupted run's rows for
 * the new run's products. ResumeFromJournal needs the journal that OpenJournalForRun returned,
 * which is null when another program is making the package. Entries are matched to products by
 * list position and offer id. Entries whose pictures are gone are dropped. The host then decides
 * whether to take the rest or start afresh. The remaining functions only build GBK message text.
 */
#include "package/RunResume.h"

#include "app/OperationLog.h"
#include "platform/Utf8Path.h"
#include "text/Gbk.h"

#include <filesystem>

namespace package {

using namespace text::literals;

namespace {

std::string RefusalMessage(const RunJournal& journal) {
    const std::string what =
        journal.refusal() == RunJournal::Refusal::Damaged
            ? "断点记录已损坏，或不是本程序的断点记录，不能使用："_gbk
            : "断点记录属于另一个数据包（保存路径或数据包类型不同），不能接着生成："_gbk;
    // An empty set-aside path means the rename failed, so this run keeps no journal; otherwise a
    // new journal was begun in its place.
    if (journal.setAsidePath().empty())
        return what + "\r\n" + journal.path() + "\r\n它也无法改名，本次生成不记录断点。"_gbk;
    return what + "\r\n" + journal.path() + "\r\n已改名为：\r\n"_gbk + journal.setAsidePath() +
           "\r\n本次从头生成数据包。"_gbk;
}

void LogWriteFailure(RunHost& host, const RunJournal& journal) {
    host.appendLogLine(app::LogLine(JournalWriteFailedMessage(journal)));
}

} // namespace

std::unique_ptr<RunJournal> OpenJournalForRun(RunHost& host, const std::string& packagePath,
                                              int packageType, const std::string& fingerprint) {
    auto journal = std::make_unique<RunJournal>();
    journal->open(packagePath, packageType, fingerprint);
    // Busy means the journal file was left untouched, and returning null stops the run from
    // starting.
    if (journal->state() == RunJournal::State::Busy) {
        host.showMessage("另一个程序正在生成这个数据包："_gbk + packagePath +
                             "\r\n请等它结束，或者换一个保存路径。"_gbk,
                         "提示"_gbk);
        return nullptr;
    }
    if (journal->refusal() != RunJournal::Refusal::None)
        host.showMessage(RefusalMessage(*journal), "提示"_gbk);
    // A write failure is checked first because restartFile also leaves the state Unavailable after
    // a failure. A refused file that could not be renamed is also Unavailable, but its message
    // already says so, hence the refusal test.
    if (journal->writeFailed())
        LogWriteFailure(host, *journal);
    else if (journal->state() == RunJournal::State::Unavailable &&
             journal->refusal() == RunJournal::Refusal::None)
        host.appendLogLine(app::LogLine(JournalUnavailableMessage(*journal)));
    return journal;
}

ResumedRows ResumeFromJournal(RunHost& host, RunJournal& journal,
                              const std::vector<std::string>& offerIds, int packageType) {
    ResumedRows resumed;
    resumed.fromJournal.assign(offerIds.size(), false);
    const std::vector<JournalEntry>& entries = journal.entries();
    std::vector<long> matched = MatchJournalEntries(offerIds, entries, packageType);
    // A row whose pictures are gone from the disk is not done: its product is fetched again.
    int picturesGone = 0;
    // Each matched entry is checked, and it stays matched only while every picture it names is a
    // regular file. For example, 3 matched entries with one picture missing give finished 2 and
    // picturesGone 1.
    for (std::size_t e = 0; e < entries.size(); ++e) {
        if (matched[e] < 0)
            continue;
        for (const std::string& picture : entries[e].pictures) {
            std::error_code error;
            if (!std::filesystem::is_regular_file(platform::PathOfUtf8(text::GbkToUtf8(picture)),
                                                  error)) {
                matched[e] = -1;
                ++picturesGone;
                break;
            }
        }
    }
    int finished = 0;
    for (long index : matched)
        finished += index >= 0;
    if (picturesGone > 0)
        host.appendLogLine(app::LogLine("  断点记录中有 "_gbk + std::to_string(picturesGone) +
                                        " 个宝贝的主图已不在磁盘上，这些宝贝重新下载\r\n"_gbk));
    // Nothing usable: the file is cut back to its header, so its old entries never sit in front of
    // this run's entries.
    if (finished == 0) {
        journal.startAfresh();
        return resumed;
    }
    const int total = static_cast<int>(offerIds.size());
    InterruptedRun run{journal.packagePath(), finished, total, journal.changes()};
    if (!run.changes.empty()) {
        // Rows made under other settings or for other products are never mixed in.
        if (!host.startAfreshAfterChanges(run)) {
            resumed.refused = true;
            return resumed;
        }
        journal.startAfresh();
        // startAfresh rewrites the header, and that write can fail.
        if (journal.writeFailed())
            LogWriteFailure(host, journal);
        return resumed;
    }
    if (!host.continueInterruptedRun(run)) {
        journal.startAfresh();
        if (journal.writeFailed())
            LogWriteFailure(host, journal);
        return resumed;
    }
    // Rows are taken in journal order, which is the order their products finished. producedRows
    // gets each row's 0-based list index.
    for (std::size_t e = 0; e < entries.size(); ++e) {
        if (matched[e] < 0)
            continue;
        const auto index = static_cast<std::size_t>(matched[e]);
        resumed.fromJournal[index] = true;
        resumed.rowsText += entries[e].row;
        resumed.producedRows.push_back(index);
    }
    // Each matched entry gives exactly one row, so the row count equals finished.
    resumed.rowCount = finished;
    host.appendLogLine(app::LogLine("  从断点记录继续：已完成 "_gbk + std::to_string(finished) +
                                    " 个宝贝，不再下载；其余 "_gbk +
                                    std::to_string(total - finished) + " 个宝贝继续下载\r\n"_gbk));
    return resumed;
}

std::string JournalWriteFailedMessage(const RunJournal& journal) {
    return "  断点记录写入失败（磁盘空间不足？），此后完成的宝贝不再记入断点记录："_gbk +
           journal.path() + "\r\n";
}

std::string JournalUnavailableMessage(const RunJournal& journal) {
    return "  无法保存断点记录："_gbk + journal.path() +
           "（那里有文件夹或链接，或保存文件夹无法写入），本次生成若中断，不能接着生成\r\n"_gbk;
}

std::string ChangedRunMessage(const InterruptedRun& run) {
    return "上次生成这个数据包时中断了：\r\n"_gbk + run.packagePath + "\r\n断点记录里已有 "_gbk +
           std::to_string(run.finishedProducts) + " 个宝贝完成，但此后这些设置改变了："_gbk +
           run.changes + "。\r\n断点记录里的宝贝是按原来的设置生成的，不能与本次的混在一起。"_gbk;
}

std::string ContinueQuestion(const InterruptedRun& run) {
    return "上次生成这个数据包时中断了：\r\n"_gbk + run.packagePath + "\r\n断点记录里已有 "_gbk +
           std::to_string(run.finishedProducts) + " 个宝贝完成（本次共 "_gbk +
           std::to_string(run.productTotal) +
           " 个宝贝）。\r\n要接着上次继续吗？选“否”将从头重新生成。"_gbk;
}

} // namespace package
