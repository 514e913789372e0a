/*
 * Decides from the keeper's record of the previous session what to offer back at start, and words
 * the questions for it. FindLeftWork looks further only after an unclean end or a clean end that
 * kept its list. It counts a package run as left only when that run's journal can still be read
 * and holds rows. LeftWorkQuestion builds the prompt from that result, using the list keeper's own
 * restore question when a crash left only a list.
 */
#include "package/LeftWork.h"

#include "app/OperationLog.h"
#include "collect/ListFile.h"
#include "package/RunJournal.h"
#include "platform/Clock.h"
#include "text/Gbk.h"

#include <ctime>

namespace package {

using namespace text::literals;

LeftWork FindLeftWork(const collect::PreviousSession& previous) {
    using End = collect::PreviousSession::End;
    LeftWork work;
    // Any other kind of end leaves the default LeftWork, whose any() is false.
    if (previous.end != End::Unclean && previous.end != End::Kept)
        return work;
    work.uncleanEnd = previous.end == End::Unclean;
    work.list = previous.copy;
    if (!previous.packagePath.empty()) {
        // The journal goes once its package is written or its run is stopped: one still there
        // with rows is a run that did not end.
        if (const auto bytes =
                collect::ReadWholeFile(text::GbkToUtf8(JournalPath(previous.packagePath)))) {
            const int rows = JournalEntryCount(*bytes);
            if (rows > 0) {
                work.packagePath = previous.packagePath;
                work.finishedProducts = rows;
            }
        }
    }
    return work;
}

std::string LeftWorkQuestion(const LeftWork& work) {
    // An unclean end that left only a list reuses the keeper's own restore question.
    if (work.uncleanEnd && work.list && work.packagePath.empty())
        return collect::RestoreListQuestion(*work.list);
    std::string text = work.uncleanEnd ? "上次程序没有正常退出。\r\n"_gbk
                                       : "上次退出时保留了宝贝列表，留待这次继续。\r\n"_gbk;
    if (work.list) {
        const std::tm local = platform::LocalCalendar(static_cast<std::time_t>(work.list->savedAt));
        text += "宝贝列表有一份副本：共 "_gbk + std::to_string(work.list->rows.size()) +
                " 个宝贝，\r\n保存于 "_gbk + app::TimeText(local) + "。\r\n"_gbk;
    }
    if (!work.packagePath.empty())
        text += "有一个数据包没有生成完：\r\n"_gbk + work.packagePath + "\r\n断点记录里已有 "_gbk +
                std::to_string(work.finishedProducts) + " 个宝贝完成。\r\n"_gbk;
    // Three closings follow: list and package, list only, and package only.
    if (work.list && !work.packagePath.empty())
        return text +
               "要恢复这个宝贝列表，并把保存路径设为这个数据包吗？\r\n之后按“生成数据包”即可接着生成。"_gbk;
    if (work.list)
        return text + "要恢复这个宝贝列表吗？"_gbk;
    return text +
           "要把保存路径设为这个数据包吗？\r\n导入它的宝贝列表后按“生成数据包”即可接着生成。"_gbk;
}

// Example: keep_at_exit on with 0 rows gives false unless the run was kept for later; with 3 rows
// it gives true.
bool KeepListAtEnd(bool keepAtExitSetting, std::size_t listRows, bool runKeptForLater) {
    return runKeptForLater || (keepAtExitSetting && listRows > 0);
}

std::string KeepRunQuestion(const std::string& packagePath) {
    return "正在生成数据包：\r\n"_gbk + packagePath +
           "\r\n要保留这次生成，下次启动时接着生成吗？\r\n选“是”：停止生成，保留断点记录和宝贝列表，下次启动时询问是否继续。\r\n选“否”：停止生成，不保留断点记录。"_gbk;
}

} // namespace package
