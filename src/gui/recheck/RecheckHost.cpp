/*
 * Runs the engine's re-check from the window and shows what it found. start gathers the list, the
 * report path and the settings into a request, then runs it on an engine thread. The host and that
 * thread share a Job. The thread's log lines, progress and final result come back only through
 * Job::post, as queued calls on the host's thread. Job::stop carries 停止 and host teardown the
 * other way. finish clears the job, so another start can run, and each of its paths emits finished
 * once.
 */
#include "gui/recheck/RecheckHost.h"

#include "app/EngineThreads.h"
#include "app/OperationLog.h"
#include "catalogue/CatalogueSettings.h"
#include "gui/CollectPage.h"
#include "gui/MainWindow.h"
#include "gui/QtText.h"
#include "gui/WindowRunSources.h"
#include "gui/dialogs/MessageBox.h"
#include "gui/recheck/RecheckResultsWindow.h"
#include "text/Gbk.h"

#include <QMetaObject>

#include <atomic>
#include <mutex>

namespace gui {

using namespace text::literals;

// What the host and the engine thread of one re-check share.
struct RecheckHost::Job {
    // The host and every engine-side lambda hold the job through a shared_ptr, so it outlives
    // whichever of them ends first.
    explicit Job(RecheckHost* target) : host(target) {}

    // Any thread: runs `task` on the window's thread later, unless the host has gone by then.
    void post(std::function<void(RecheckHost&)> task) {
        // The lock spans the null check and the queuing, so release cannot clear the host between
        // the two.
        std::lock_guard lock(mutex);
        if (host != nullptr)
            QMetaObject::invokeMethod(
                host, [target = host, task = std::move(task)] { task(*target); },
                Qt::QueuedConnection);
    }
    // The host goes: nothing reaches it any more, and the re-check stops.
    void release() {
        std::lock_guard lock(mutex);
        // Tasks posted after this are dropped, so a host that is gone is told nothing more.
        host = nullptr;
        stop = true;
    }

    // Passed by reference to RunRecheck on the engine thread and set from the window thread
    // without the mutex, hence atomic.
    std::atomic<bool> stop{false};
    std::mutex mutex;
    RecheckHost* host;
};

// Parented to the window, so Qt destroys the host with it; the collect page's two buttons drive
// start and stop.
RecheckHost::RecheckHost(MainWindow& window)
    : QObject(&window), window_(window),
      reportDialog_("复查报告对话框", "Excel 工作簿(*.xlsx)|*.xlsx", ".xlsx") {
    connect(window.collectPage(), &CollectPage::recheckClicked, this, &RecheckHost::start);
    connect(window.collectPage(), &CollectPage::stopClicked, this, &RecheckHost::stop);
}

// Does not wait for the engine thread: the job, which the thread still shares, is only cut off and
// told to stop.
RecheckHost::~RecheckHost() {
    if (job_)
        job_->release();
}

RecheckResultsWindow* RecheckHost::resultsWindow() const {
    return results_;
}

void RecheckHost::start() {
    // At most one re-check at a time: job_ is set from here until finish or a failed start.
    if (job_)
        return;
    catalogue::RecheckRequest request;
    request.rows = window_.productList().rows();
    // An empty list stops here, before any report dialog is shown.
    if (request.rows.empty()) {
        MessageBox::show("列表中没有宝贝，请先添加宝贝再复查。", "提示");
        return;
    }
    const QString report = reportDialog_.save(&window_);
    // An empty name means the dialog was cancelled; nothing has changed yet.
    if (report.isEmpty())
        return;
    request.setup = package::BuildRunSetup(WindowRunSources(window_));
    request.catalogue = catalogue::LoadCatalogueSettings(window_.context().places.optionsPath,
                                                         window_.context().places.dataDirectory);
    request.reportPath = NativePath(report);
    // Kept on the host because the request is moved into the thread, and finish still needs both
    // paths for the results window.
    reportPath_ = request.reportPath;
    cataloguePath_ = request.catalogue.path;

    auto job = std::make_shared<Job>(this);
    catalogue::RecheckEvents events;
    // These run on the engine thread; each copies its argument into the posted task, since the
    // line or progress does not outlive the call.
    events.log = [job](const std::string& line) {
        job->post([line](RecheckHost& host) { host.window_.collectPage()->appendLogLine(line); });
    };
    events.progress = [job](const package::RunProgress& progress) {
        job->post([progress](RecheckHost& host) {
            host.window_.setStatusText(QStringLiteral("复查：已获取 %1/%2 个宝贝，失败 %3 个")
                                           .arg(progress.productsDone)
                                           .arg(progress.productTotal)
                                           .arg(progress.failedCount));
        });
    };
    const std::size_t total = request.rows.size();
    // Set before the thread starts, so a second 复查 click during start-up already returns at the
    // check above.
    job_ = job;
    window_.collectPage()->setRechecking(true);
    window_.collectPage()->appendLogLine(
        app::LogLine(" 开始复查：共 "_gbk + std::to_string(total) + " 个宝贝\r\n"_gbk));
    window_.setStatusText(QStringLiteral("复查：正在获取 %1 个宝贝").arg(total));
    const bool started =
        app::StartEngineThread([job, request = std::move(request), events = std::move(events)] {
            // Held by a shared_ptr, so the posted task copies only a pointer to the result.
            auto result = std::make_shared<const catalogue::RecheckResult>(
                catalogue::RunRecheck(request, events, job->stop));
            job->post([result](RecheckHost& host) { host.finish(*result); });
        });
    // Undoes the running state set above, so the next click can start afresh.
    if (!started) {
        job_.reset();
        window_.collectPage()->setRechecking(false);
        MessageBox::show("无法启动复查，请稍后再试。", "提示");
    }
}

void RecheckHost::stop() {
    // Only raises the flag that the engine run reads; the host counts as running until finish is
    // posted.
    if (job_)
        job_->stop = true;
}

void RecheckHost::finish(const catalogue::RecheckResult& result) {
    // Cleared first, so each outcome below leaves the host free for a new start.
    job_.reset();
    window_.collectPage()->setRechecking(false);
    switch (result.end) {
    case catalogue::RecheckEnd::NoProducts:
        window_.setStatusText("复查：列表中没有带 ID 的宝贝", false);
        MessageBox::show("列表中没有带 ID 的宝贝，无法复查。", "提示");
        emit finished();
        return;
    case catalogue::RecheckEnd::NoRecorder:
        window_.setStatusText("复查没有进行", false);
        MessageBox::show("商品库无法使用，复查没有进行。", "提示");
        emit finished();
        return;
    case catalogue::RecheckEnd::Interrupted:
        window_.collectPage()->appendLogLine(app::LogLine(" 复查已停止，没有写报告\r\n"_gbk));
        window_.setStatusText("复查已停止", false);
        emit finished();
        return;
    case catalogue::RecheckEnd::Done:
        break;
    }
    const std::string closing = catalogue::RecheckClosingLine(result.counts);
    window_.collectPage()->appendLogLine(app::LogLine(" "_gbk + closing + "\r\n"));
    window_.setStatusText(FromGbk(closing), false);
    // The results still open; the window is given an empty report path, which disables its 打开报告
    // button.
    if (!result.reportWritten)
        MessageBox::show("复查报告无法写入：" + QFile::decodeName(reportPath_.c_str()), "提示");
    // QPointer is null here if the user already closed the last window, since it deletes itself on
    // close.
    if (results_)
        results_->close();
    results_ = new RecheckResultsWindow(result, result.reportWritten ? reportPath_ : std::string(),
                                        cataloguePath_, &window_);
    results_->setAttribute(Qt::WA_DeleteOnClose);
    connect(results_, &RecheckResultsWindow::importRequested, this, &RecheckHost::importChanged);
    results_->show();
    emit finished();
}

void RecheckHost::importChanged(const std::vector<collect::ProductListRow>& rows) {
    // The list stays as it is while a run or a collection works on it.
    if (!window_.collectPage()->listFree()) {
        MessageBox::show("正在生成数据包、采集或复查，请结束后再导入。", "提示");
        return;
    }
    window_.productList().replaceRows(rows);
    window_.collectPage()->appendLogLine(app::LogLine(
        " 已将有变化的 "_gbk + std::to_string(rows.size()) + " 个宝贝导入列表\r\n"_gbk));
}

} // namespace gui
