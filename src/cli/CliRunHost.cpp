/*
 * Implements the headless run host's callbacks: log lines go to standard output and messages to
 * standard error, both converted from GBK to UTF-8. The completion counts are logged and kept for
 * completion(). Both interrupted-run questions are answered from the resume flag.
 */
#include "cli/CliRunHost.h"

#include "package/RunResume.h"
#include "text/Gbk.h"

#include <cstdio>

namespace cli {

void CliRunHost::appendLogLine(const std::string& line) {
    // Each line is flushed at once so scripted callers see progress as it happens; the lines carry
    // their own line ends, as the "\r\n" below shows.
    const std::string utf8 = text::GbkToUtf8(line);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fflush(stdout);
}

void CliRunHost::showMessage(const std::string& text, const std::string& title) {
    const std::string line = text::GbkToUtf8(title) + " " + text::GbkToUtf8(text) + "\n";
    std::fputs(line.c_str(), stderr);
}

void CliRunHost::openCompletionWindow(const package::CompletionCounts& counts) {
    using namespace text::literals;
    appendLogLine("复制完成！ 下载总数： "_gbk + std::to_string(counts.productTotal) +
                  " 成功下载： "_gbk + std::to_string(counts.rowCount) + " 下载失败： "_gbk +
                  std::to_string(counts.failedCount) + "\r\n");
    // Set only here, so completion() has a value only after a finished run.
    completion_ = counts;
}

bool CliRunHost::continueInterruptedRun(const package::InterruptedRun& run) {
    askedToContinue_ = true;
    if (!resume_)
        std::fprintf(stderr,
                     "the journal of an interrupted run of this package holds %d finished "
                     "products; starting afresh (--resume continues it)\n",
                     run.finishedProducts);
    // Without --resume this returns false after the notice, so the run starts afresh.
    return resume_;
}

bool CliRunHost::startAfreshAfterChanges(const package::InterruptedRun& run) {
    using namespace text::literals;
    askedToContinue_ = true;
    if (!resume_) {
        continueInterruptedRun(run); // says that the run starts afresh
        return true;
    }
    // --resume was asked for, but the journal's rows were made under other settings.
    const std::string message =
        package::ChangedRunMessage(run) + "\r\n不加 --resume 即可从头重新生成。"_gbk;
    std::fprintf(stderr, "%s\n", text::GbkToUtf8(message).c_str());
    return false;
}

} // namespace cli
