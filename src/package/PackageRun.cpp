#include "package/PackageRun.h"

#include "app/OperationLog.h"
#include "package/BatchState.h"
#include "package/Description.h"
#include "package/DescriptionPictures.h"
#include "package/LocalFiles.h"
#include "package/MainPictures.h"
#include "package/OfferMapping.h"
#include "package/OfferRequest.h"
#include "package/PackageWriter.h"
#include "text/Gbk.h"

#include <condition_variable>

namespace package {

using namespace text::literals;

struct PackageRun::RunState {
    RunState(RunHost& host, const RunConfig& config, int productTotal)
        : host(host), config(config), batch(productTotal) {}

    // Waits while paused; false once the run was stopped.
    bool safePoint() {
        std::unique_lock lock(controlMutex);
        controlChanged.wait(lock, [this] { return !paused || stopped; });
        return !stopped;
    }
    bool isStopped() {
        std::lock_guard lock(controlMutex);
        return stopped;
    }
    void setPaused(bool value) {
        std::lock_guard lock(controlMutex);
        paused = value;
        controlChanged.notify_all();
    }
    // False when the run has already begun to finish (too late to stop it).
    bool requestStop() {
        std::lock_guard lock(controlMutex);
        if (finishing)
            return false;
        stopped = true;
        controlChanged.notify_all();
        return true;
    }
    // False when the run was stopped before its last worker got here.
    bool beginFinishing() {
        std::lock_guard lock(controlMutex);
        finishing = !stopped;
        return finishing;
    }
    void log(const std::string& message) { host.appendLogLine(app::LogLine(message)); }

    RunHost& host;
    const RunConfig& config;
    BatchState batch;
    std::mutex controlMutex;
    std::condition_variable controlChanged;
    bool paused = false;
    bool stopped = false;
    bool finishing = false;
    bool running = true; // until the end of FinishRun
};

namespace {

using RunState = PackageRun::RunState;

std::string Number(long long value) {
    return std::to_string(value);
}

// The worker's view of its run. Once the run is stopped nothing reaches the host any more, so
// a worker of a stopped run cannot touch the list or the log of a later run.
class WorkerAdapter : public WorkerHost {
public:
    explicit WorkerAdapter(std::shared_ptr<RunState> run) : run_(std::move(run)) {}

    void log(const std::string& message) override {
        if (!run_->isStopped())
            run_->log(message);
    }
    bool safePoint() override { return run_->safePoint(); }
    int packageType() override { return run_->host.packageType(); }
    DescriptionPictureOptions descriptionPictureOptions() override {
        return run_->host.descriptionPictureOptions();
    }
    std::string pictureFolder() override { return run_->host.pictureFolder(); }

private:
    std::shared_ptr<RunState> run_;
};

// Appends the product's row under the run's lock and marks its list row.
void AppendRow(RunState& run, const OfferRecord& record, int packageType, int productNumber) {
    const std::string row = FormatPackageRow(record, packageType);
    if (row.empty())
        return;
    std::lock_guard lock(run.batch.lock);
    if (run.isStopped())
        return;
    run.batch.rowsText += row;
    ++run.batch.rowCount;
    run.batch.producedRows.push_back(static_cast<std::size_t>(productNumber - 1));
    run.host.markListRow(static_cast<std::size_t>(productNumber - 1));
}

void FinishRun(RunState& run, int threadNumber, int lastProductNumber) {
    BatchState& batch = run.batch;
    RunHost& host = run.host;
    std::string rowsText;
    std::vector<std::size_t> producedRows;
    {
        std::lock_guard lock(batch.lock);
        batch.failedCount = batch.productTotal - batch.rowCount;
        rowsText = std::move(batch.rowsText);
        producedRows = batch.producedRows;
    }
    rowsText = ApplyHyperlinkPolicy(rowsText, host.hyperlinkChoice(), host.hyperlinkReplacement(),
                                    [&](const std::string& message) { run.log(message); });

    const int packageType = host.packageType();
    run.log(" 线程："_gbk + Number(threadNumber) + " 第："_gbk + Number(lastProductNumber) + "/" +
            Number(batch.productTotal) + " 个宝贝 下载完成！成功： "_gbk + Number(batch.rowCount) +
            " 失败："_gbk + Number(batch.failedCount) + " 正在写文件...\r\n"_gbk);
    const std::string path = host.packagePath();
    const bool written =
        !path.empty() && WriteWholeFile(path, PackageFileBytes(rowsText, packageType));
    CompletionCounts counts{batch.productTotal, batch.rowCount, batch.failedCount, written};
    if (written) {
        run.log(" 文件写成功！\r\n"_gbk);
        host.removeListRows(producedRows);
    } else {
        // Nothing reached the disk: every product stays in the list for another run.
        run.log(" 文件写失败！请检查保存路径："_gbk + path + "\r\n");
        counts.rowCount = 0;
        counts.failedCount = batch.productTotal;
    }
    host.openCompletionWindow(counts);
    host.setRunControls(RunControls::Idle);
    std::lock_guard lock(run.controlMutex);
    run.running = false;
}

void WorkerMain(std::shared_ptr<RunState> run, int threadNumber) {
    WorkerAdapter adapter(run);
    WorkerContext context(threadNumber, adapter, run->config.credentials, run->config.gatewayHost);
    context.fetchTimeoutSeconds = run->config.fetchTimeoutSeconds;
    context.pictureTimeoutSeconds = run->config.pictureTimeoutSeconds;
    context.productTotal = run->batch.productTotal;
    RunHost& host = run->host;
    const std::string thread = "线程："_gbk + Number(threadNumber);
    const std::string total = Number(run->batch.productTotal);

    for (;;) {
        if (!run->safePoint())
            return;
        const int m = run->batch.takeNextProduct();
        if (m == 0)
            break;
        context.productNumber = m;
        const std::string product = Number(m) + "/" + total;
        const std::string offerId = host.listCell(static_cast<std::size_t>(m - 1), 3);
        const std::string name = host.listCell(static_cast<std::size_t>(m - 1), 0);

        adapter.log(thread + "  开始下载 第："_gbk + product + " 个宝贝:"_gbk + name + "\r\n");
        if (!RequestOffer(context, offerId))
            return;
        adapter.log(thread + "  开始获取 第："_gbk + product + " 个宝贝   基本信息！\r\n"_gbk);
        const int packageType = host.packageType();
        OfferRecord record = MapOffer(context.document, offerId, packageType);
        adapter.log(thread + "  获取成功 第："_gbk + product + " 个宝贝   基本信息！\r\n"_gbk);
        adapter.log(thread + "  开始获取 第："_gbk + product + "  个宝贝   描述信息！\r\n"_gbk);
        record.description =
            CleanDescription(context.document.textAt(std::string(kAnswerPrefix) + "/details"));
        adapter.log(thread + "  成功获取 第："_gbk + product + "  个宝贝   描述信息！\r\n"_gbk);
        if (host.descriptionPictureOptions().download &&
            !LocaliseDescriptionPictures(context, record))
            return;
        if (!DownloadMainPictures(context, record))
            return;
        AppendRow(*run, record, packageType, m);
        adapter.log(" "_gbk + thread + " 第："_gbk + product + " 个宝贝 下载完成！\r\n"_gbk);
    }

    if (run->batch.finishedWorkers.fetch_add(1) + 1 == run->config.workerCount &&
        run->beginFinishing())
        FinishRun(*run, threadNumber, context.productNumber);
}

} // namespace

PackageRun::PackageRun(RunHost& host, RunConfig config)
    : host_(host), config_(std::move(config)), pauseCaption_("暂停"_gbk) {}

PackageRun::~PackageRun() {
    if (current_)
        current_->requestStop();
    waitForWorkers();
}

bool PackageRun::start() {
    if (isRunning())
        return false;
    const std::size_t rows = host_.listRowCount();
    if (rows == 0)
        return false;
    if (host_.packagePath().empty()) {
        host_.showMessage("请检查保存的文件名是否正确！"_gbk, "提示"_gbk);
        return false;
    }
    if (rows > 1000) {
        host_.showMessage("每次采集数量不超过1000个，如超过，请按帮助拆分为几次分别采集！"_gbk,
                          "提示"_gbk);
        return false;
    }
    for (std::size_t row = rows; row-- > 0;)
        if (host_.listCell(row, 3).empty())
            host_.removeListRow(row);
    const std::size_t remaining = host_.listRowCount();
    host_.appendLogLine(app::LogLine("  去除空ID宝贝【实际宝贝数量为"_gbk + Number(remaining) +
                                     "  个宝贝】\r\n"_gbk));
    host_.refreshListCount();

    current_ = std::make_shared<RunState>(host_, config_, static_cast<int>(remaining));
    CreateFolder(host_.pictureFolder());
    for (int threadNumber = 1; threadNumber <= config_.workerCount; ++threadNumber)
        threads_.emplace_back(WorkerMain, current_, threadNumber);
    host_.setRunControls(RunControls::Running);
    return true;
}

void PackageRun::pauseOrContinue() {
    const bool pause = pauseCaption_ == "暂停"_gbk;
    if (current_)
        current_->setPaused(pause);
    pauseCaption_ = pause ? "继续"_gbk : "暂停"_gbk;
}

void PackageRun::stop() {
    if (!current_ || !current_->requestStop())
        return;
    current_.reset();
    // Every control that starting the run took away comes back.
    host_.setRunControls(RunControls::Idle);
}

bool PackageRun::isRunning() const {
    if (!current_)
        return false;
    std::lock_guard lock(current_->controlMutex);
    return current_->running && !current_->stopped;
}

void PackageRun::waitForWorkers() {
    for (std::thread& thread : threads_)
        if (thread.joinable())
            thread.join();
    threads_.clear();
}

} // namespace package
