#include "package/PackageRun.h"

#include "app/OperationLog.h"
#include "net/Cancellation.h"
#include "net/ConnectionPool.h"
#include "package/BatchState.h"
#include "package/Description.h"
#include "package/DescriptionPictures.h"
#include "package/LocalFiles.h"
#include "package/MainPictures.h"
#include "package/OfferMapping.h"
#include "package/OfferRequest.h"
#include "package/PackageWriter.h"
#include "text/Digest.h"
#include "text/Gbk.h"

#include <condition_variable>
#include <thread>

namespace package {

using namespace text::literals;

namespace {

// The count of live package workers, for a program that ends.
std::mutex liveMutex;
std::condition_variable liveChanged;
std::size_t liveWorkers = 0;

// One product as the run read it from the list at its start.
struct RunProduct {
    std::string offerId;
    std::string name;
};

} // namespace

struct PackageRun::RunState : std::enable_shared_from_this<RunState> {
    RunState(collect::ProductList& list, RunHost& host, std::shared_ptr<RunSettings> settings,
             RunConfig config, std::vector<RunProduct> products)
        : list(&list), host(&host), settings(std::move(settings)), config(std::move(config)),
          products(std::move(products)), batch(static_cast<int>(this->products.size())) {}

    // Waits while paused; false once the run was stopped.
    bool safePoint() {
        std::unique_lock lock(controlMutex);
        ++held;
        controlChanged.wait(lock, [this] { return !paused || stopped; });
        --held;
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
    // False when the run has already begun to finish (too late to stop it). A stopped run lets
    // go of its host and aborts its workers' transfers.
    bool requestStop() {
        {
            std::lock_guard lock(controlMutex);
            if (finishing)
                return false;
            stopped = true;
            controlChanged.notify_all();
        }
        detachHost();
        cancellation.cancel();
        return true;
    }
    // False when the run was stopped before its last worker got here.
    bool beginFinishing() {
        std::lock_guard lock(controlMutex);
        finishing = !stopped;
        return finishing;
    }
    void detachHost() {
        std::lock_guard lock(hostMutex);
        host = nullptr;
        list = nullptr;
    }

    // Any thread: `task` runs on the host's thread, unless the run was stopped or let go of
    // before it gets there.
    template <typename Task> void post(Task task) {
        std::lock_guard lock(hostMutex);
        if (host == nullptr)
            return;
        host->post([run = shared_from_this(), task = std::move(task)]() mutable {
            RunHost* runHost = nullptr;
            collect::ProductList* runList = nullptr;
            {
                std::lock_guard lock(run->hostMutex);
                runHost = run->host;
                runList = run->list;
            }
            if (runHost != nullptr && !run->isStopped())
                task(*runHost, *runList);
        });
    }
    void log(const std::string& message) {
        post([line = app::LogLine(message)](RunHost& host, collect::ProductList&) {
            host.appendLogLine(line);
        });
    }
    void reportProgress() {
        RunProgress progress;
        progress.productsDone = productsDone.fetch_add(1) + 1;
        progress.productTotal = batch.productTotal;
        {
            std::lock_guard lock(batch.lock);
            progress.rowCount = batch.rowCount;
        }
        post([progress](RunHost& host, collect::ProductList&) { host.showProgress(progress); });
    }

    std::mutex hostMutex; // guards host and list, which a stop or the end of the run clears
    collect::ProductList* list;
    RunHost* host;
    const std::shared_ptr<RunSettings> settings;
    const RunConfig config;
    const std::vector<RunProduct> products;
    BatchState batch;
    std::atomic<int> productsDone{0};
    net::Cancellation cancellation;

    std::mutex controlMutex;
    std::condition_variable controlChanged;
    bool paused = false;
    bool stopped = false;
    bool finishing = false;
    int held = 0;        // workers waiting at a safe point
    bool running = true; // until the host's thread has taken the run's end
};

namespace {

using RunState = PackageRun::RunState;

std::string Number(long long value) {
    return std::to_string(value);
}

// The worker's view of its run.
class WorkerAdapter : public WorkerHost {
public:
    explicit WorkerAdapter(std::shared_ptr<RunState> run) : run_(std::move(run)) {}

    void log(const std::string& message) override { run_->log(message); }
    bool safePoint() override { return run_->safePoint(); }
    int packageType() override { return run_->settings->values().packageType; }
    DescriptionPictureOptions descriptionPictureOptions() override {
        return run_->settings->values().pictures;
    }
    std::string pictureFolder() override { return run_->settings->values().pictureFolder; }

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
    const auto listRow = static_cast<std::size_t>(productNumber - 1);
    run.batch.producedRows.push_back(listRow);
    run.post([listRow](RunHost&, collect::ProductList& list) { list.select(listRow); });
}

// The last worker writes the package; the host's thread then updates the list and opens the
// completion window.
void FinishRun(RunState& run, int threadNumber, int lastProductNumber) {
    BatchState& batch = run.batch;
    std::string rowsText;
    std::vector<std::size_t> producedRows;
    {
        std::lock_guard lock(batch.lock);
        batch.failedCount = batch.productTotal - batch.rowCount;
        rowsText = std::move(batch.rowsText);
        producedRows = batch.producedRows;
    }
    const RunSettingsValues settings = run.settings->values();
    rowsText = ApplyHyperlinkPolicy(rowsText, settings.hyperlink, settings.hyperlinkReplacement,
                                    [&](const std::string& message) { run.log(message); });

    run.log(" 线程："_gbk + Number(threadNumber) + " 第："_gbk + Number(lastProductNumber) + "/" +
            Number(batch.productTotal) + " 个宝贝 下载完成！成功： "_gbk + Number(batch.rowCount) +
            " 失败："_gbk + Number(batch.failedCount) + " 正在写文件...\r\n"_gbk);
    const std::string& path = settings.packagePath;
    const bool written =
        !path.empty() && WriteWholeFile(path, PackageFileBytes(rowsText, settings.packageType));
    CompletionCounts counts{batch.productTotal, batch.rowCount, batch.failedCount, written};
    if (written) {
        run.log(" 文件写成功！\r\n"_gbk);
    } else {
        // Nothing reached the disk: every product stays in the list for another run.
        run.log(" 文件写失败！请检查保存路径："_gbk + path + "\r\n");
        counts.rowCount = 0;
        counts.failedCount = batch.productTotal;
        producedRows.clear();
    }
    run.post([self = run.shared_from_this(), counts, producedRows](RunHost& host,
                                                                   collect::ProductList& list) {
        list.removeRows(producedRows);
        host.openCompletionWindow(counts);
        host.setRunControls(RunControls::Idle);
        {
            std::lock_guard lock(self->controlMutex);
            self->running = false;
        }
        self->detachHost();
        host.runEnded();
    });
}

// `connections` are the run's kept connections, shared by its workers alone, so that they close
// as soon as the last worker has left (none: a connection per request).
void WorkerMain(std::shared_ptr<RunState> run, int threadNumber,
                std::shared_ptr<net::ConnectionPool> connections) {
    WorkerAdapter adapter(run);
    WorkerContext context(threadNumber, adapter, run->config.credentials, run->config.gatewayHost);
    context.fetchTimeoutSeconds = run->config.fetchTimeoutSeconds;
    context.pictureTimeoutSeconds = run->config.pictureTimeoutSeconds;
    context.productTotal = run->batch.productTotal;
    context.cancellation = &run->cancellation;
    context.connections = std::move(connections);
    context.picturesAtOnce = run->config.picturesAtOnce;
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
        const RunProduct& taken = run->products[static_cast<std::size_t>(m - 1)];

        adapter.log(thread + "  开始下载 第："_gbk + product + " 个宝贝:"_gbk + taken.name +
                    "\r\n");
        if (!RequestOffer(context, taken.offerId))
            return;
        adapter.log(thread + "  开始获取 第："_gbk + product + " 个宝贝   基本信息！\r\n"_gbk);
        const int packageType = adapter.packageType();
        OfferRecord record = MapOffer(context.document, taken.offerId, packageType);
        adapter.log(thread + "  获取成功 第："_gbk + product + " 个宝贝   基本信息！\r\n"_gbk);
        adapter.log(thread + "  开始获取 第："_gbk + product + "  个宝贝   描述信息！\r\n"_gbk);
        record.description =
            CleanDescription(context.document.textAt(std::string(kAnswerPrefix) + "/details"));
        adapter.log(thread + "  成功获取 第："_gbk + product + "  个宝贝   描述信息！\r\n"_gbk);
        if (adapter.descriptionPictureOptions().download &&
            !LocaliseDescriptionPictures(context, record))
            return;
        if (!DownloadMainPictures(context, record))
            return;
        AppendRow(*run, record, packageType, m);
        adapter.log(" "_gbk + thread + " 第："_gbk + product + " 个宝贝 下载完成！\r\n"_gbk);
        run->reportProgress();
    }

    if (run->batch.finishedWorkers.fetch_add(1) + 1 == run->config.workerCount &&
        run->beginFinishing())
        FinishRun(*run, threadNumber, context.productNumber);
}

// A worker thread of its own, counted while it runs; nothing ever joins it.
void StartWorker(std::shared_ptr<RunState> run, int threadNumber,
                 std::shared_ptr<net::ConnectionPool> connections) {
    {
        std::lock_guard lock(liveMutex);
        ++liveWorkers;
    }
    std::thread([run = std::move(run), threadNumber,
                 connections = std::move(connections)]() mutable {
        WorkerMain(std::move(run), threadNumber, std::move(connections));
        text::ReleaseDigestThreadState();
        std::lock_guard lock(liveMutex);
        --liveWorkers;
        liveChanged.notify_all();
    }).detach();
}

} // namespace

PackageRun::PackageRun(collect::ProductList& list, RunHost& host,
                       std::shared_ptr<RunSettings> settings, RunConfig config)
    : list_(list), host_(host), settings_(std::move(settings)), config_(std::move(config)),
      pauseCaption_("暂停"_gbk) {}

PackageRun::~PackageRun() {
    if (!current_)
        return;
    current_->requestStop();
    current_->detachHost();
}

bool PackageRun::start() {
    if (isRunning())
        return false;
    const std::size_t rows = list_.count();
    if (rows == 0)
        return false;
    const RunSettingsValues settings = settings_->values();
    if (settings.packagePath.empty()) {
        host_.showMessage("请检查保存的文件名是否正确！"_gbk, "提示"_gbk);
        return false;
    }
    if (rows > 1000) {
        host_.showMessage("每次采集数量不超过1000个，如超过，请按帮助拆分为几次分别采集！"_gbk,
                          "提示"_gbk);
        return false;
    }
    std::vector<std::size_t> withoutId;
    for (std::size_t row = 0; row < rows; ++row)
        if (list_.cell(row, 3).empty())
            withoutId.push_back(row);
    list_.removeRows(withoutId);
    host_.appendLogLine(app::LogLine("  去除空ID宝贝【实际宝贝数量为"_gbk +
                                     Number(static_cast<long long>(list_.count())) +
                                     "  个宝贝】\r\n"_gbk));

    std::vector<RunProduct> products;
    products.reserve(list_.count());
    for (const collect::ProductListRow& row : list_.rows())
        products.push_back({row.offerId, row.name});
    current_ = std::make_shared<RunState>(list_, host_, settings_, config_, std::move(products));
    CreateFolder(settings.pictureFolder);
    // None when keep-alive is off or no pool could be made: then a connection per request.
    const std::shared_ptr<net::ConnectionPool> connections =
        config_.keepAlive ? net::ConnectionPool::Create() : nullptr;
    for (int threadNumber = 1; threadNumber <= config_.workerCount; ++threadNumber)
        StartWorker(current_, threadNumber, connections);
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

int PackageRun::heldWorkers() const {
    if (!current_)
        return 0;
    std::lock_guard lock(current_->controlMutex);
    return current_->held;
}

std::size_t LivePackageWorkers() {
    std::lock_guard lock(liveMutex);
    return liveWorkers;
}

bool WaitForPackageWorkers(std::chrono::milliseconds limit) {
    std::unique_lock lock(liveMutex);
    return liveChanged.wait_for(lock, limit, [] { return liveWorkers == 0; });
}

} // namespace package
