#include "package/PackageRun.h"

#include "app/EngineThreads.h"
#include "app/FileWrite.h"
#include "app/OperationLog.h"
#include "app/RunningCount.h"
#include "imaging/ImagingRuntime.h"
#include "net/Cancellation.h"
#include "net/ConnectionPool.h"
#include "package/BatchState.h"
#include "package/Description.h"
#include "package/DescriptionPictures.h"
#include "package/FetchFacts.h"
#include "package/GatewayAnswer.h"
#include "package/LocalFiles.h"
#include "package/MainPictures.h"
#include "package/OfferMapping.h"
#include "package/OfferRequest.h"
#include "package/PackageWriter.h"
#include "package/ProductInfoMapping.h"
#include "package/ProductInfoRequest.h"
#include "package/RunFingerprint.h"
#include "package/RunResume.h"
#include "text/Digest.h"
#include "text/Gbk.h"
#include "text/TextOps.h"

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <optional>

namespace package {

using namespace text::literals;

namespace {

// The count of live package workers. Never destroyed: a worker that outlives the end of the
// program still finds it.
app::RunningCount& LiveWorkers() {
    static app::RunningCount* live = new app::RunningCount();
    return *live;
}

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
    // A product's work has ended, with a row or with the cause of its failure: counted with the
    // rows under the one lock, so the counts always agree with each other.
    void reportProgress(std::optional<FailureCause> failed) {
        RunProgress progress;
        progress.productTotal = batch.productTotal;
        {
            std::lock_guard lock(batch.lock);
            progress.productsDone = ++batch.productsDone;
            if (failed) {
                ++batch.failedCount;
                batch.failures.add(*failed);
            }
            progress.rowCount = batch.rowCount;
            progress.failedCount = batch.failedCount;
        }
        post([progress](RunHost& host, collect::ProductList&) { host.showProgress(progress); });
    }
    // Before the workers start: the rows of an interrupted run, which stand first.
    void resumeFrom(std::unique_ptr<RunJournal> runJournal, ResumedRows resumed) {
        journal = std::move(runJournal);
        fromJournal = std::move(resumed.fromJournal);
        batch.rowsText = std::move(resumed.rowsText);
        batch.rowCount = resumed.rowCount;
        batch.producedRows = std::move(resumed.producedRows);
        batch.productsDone = resumed.rowCount;
    }
    // A finished product's row goes to the journal; a journal that fails says so once.
    void keepInJournal(const JournalEntry& entry) {
        if (journal->append(entry) == RunJournal::Append::Failed)
            log(JournalWriteFailedMessage(*journal));
    }
    CompletionCounts counts() {
        std::lock_guard lock(batch.lock);
        if (endCounts)
            return *endCounts;
        CompletionCounts running;
        running.productTotal = batch.productTotal;
        running.rowCount = batch.rowCount;
        running.failedCount = batch.failedCount;
        running.finished = false;
        return running;
    }

    std::mutex hostMutex; // guards host and list, which a stop or the end of the run clears
    collect::ProductList* list;
    RunHost* host;
    const std::shared_ptr<RunSettings> settings;
    const RunConfig config;
    const std::vector<RunProduct> products;
    BatchState batch;
    AclRefusalCount aclRefusals;
    std::optional<CompletionCounts> endCounts; // under batch.lock, once the package is written
    net::Cancellation cancellation;
    std::unique_ptr<RunJournal> journal;
    std::vector<bool> fromJournal; // per product: its row came from the journal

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
    rules::PictureCare pictureCare() override {
        return run_->settings->values().shopReady.pictures;
    }

private:
    std::shared_ptr<RunState> run_;
};

// Appends the product's row under the run's lock and marks its list row; false when the
// product gave no row.
bool AppendRow(RunState& run, const OfferRecord& record, int packageType, int productNumber) {
    const std::string row = FormatPackageRow(record, packageType);
    if (row.empty())
        return false;
    const auto listRow = static_cast<std::size_t>(productNumber - 1);
    {
        std::lock_guard lock(run.batch.lock);
        if (run.isStopped())
            return false;
        run.batch.rowsText += row;
        ++run.batch.rowCount;
        run.batch.producedRows.push_back(listRow);
        run.post([listRow](RunHost&, collect::ProductList& list) { list.select(listRow); });
    }
    run.keepInJournal(
        {productNumber, run.products[listRow].offerId, packageType, row,
         MainPictureFiles(record, run.settings->values().pictureFolder, packageType)});
    return true;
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

    FailureTally failures;
    {
        std::lock_guard lock(batch.lock);
        failures = batch.failures;
    }
    run.log(" 线程："_gbk + Number(threadNumber) + " 第："_gbk + Number(lastProductNumber) + "/" +
            Number(batch.productTotal) + " 个宝贝 下载完成！成功： "_gbk + Number(batch.rowCount) +
            " 失败："_gbk + Number(batch.failedCount) + " 正在写文件...\r\n"_gbk);
    for (const std::string& line : FailureSummaryLines(failures))
        run.log(line);
    if (run.aclRefusals.everyAnswerRefused())
        run.log(AclRefusalAdvice());
    const std::string& path = settings.packagePath;
    const bool written =
        !path.empty() && WriteWholeFile(path, PackageFileBytes(rowsText, settings.packageType));
    // The journal goes with a written package; an unwritten one keeps it for another run.
    if (written)
        run.journal->remove();
    else
        run.journal->close();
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
    {
        std::lock_guard lock(batch.lock);
        run.endCounts = counts;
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

// Hands the finished product to the catalogue's queue; the writer does the rest.
// `failure`: why it gave no row (none: it gave one).
void RecordFetched(RunState& run, catalogue::CatalogueEntry facts, const OfferRecord& record,
                   const ProductFailure* failure, int packageType) {
    facts.sourceOperation = run.config.sourceOperation;
    const RunSettingsValues settings = run.settings->values();
    run.config.catalogue->record(
        FinishedProduct(std::move(facts), record, failure, settings.pictureFolder,
                        packageType == 4 ? ".ali" : ".tbi", settings.packagePath));
}

// The title rules on the record; a title they change gets one log line with both titles. A
// title the rules would empty stays as it was, and a line says so.
void LogRetitle(WorkerHost& host, const std::string& product, OfferRecord& record,
                const rules::TitleRules& titles, const rules::ForbiddenWords* forbidden) {
    std::string title = RetitleSubject(record.subject, titles, forbidden);
    if (title == record.subject)
        return;
    if (text::TrimSpaces(title).empty()) {
        host.log(product + " 个宝贝   标题按规则修改后为空，保留原标题："_gbk + record.subject +
                 "\r\n");
        return;
    }
    host.log(product + " 个宝贝   标题按规则修改：原标题："_gbk + record.subject +
             "  新标题："_gbk + title + "\r\n");
    record.subject = std::move(title);
}

// One line for a product whose title or description carries forbidden words, naming them.
void LogForbiddenWords(WorkerHost& host, const std::string& product,
                       const std::vector<std::string>& inTitle,
                       const std::vector<std::string>& inDescription) {
    if (inTitle.empty() && inDescription.empty())
        return;
    auto names = [](const std::vector<std::string>& words) {
        std::string joined;
        for (const std::string& word : words)
            joined += (joined.empty() ? std::string() : "、"_gbk) + word;
        return joined.empty() ? "无"_gbk : joined;
    };
    host.log(product + " 个宝贝   含有广告禁用词：标题【"_gbk + names(inTitle) + "】 描述【"_gbk +
             names(inDescription) + "】\r\n"_gbk);
}

// What the catalogue keeps of a JSON operation's fetch: whether a product came, and when.
catalogue::CatalogueEntry ProductInfoFacts(const WorkerContext& context,
                                           const std::string& offerId) {
    catalogue::CatalogueEntry entry;
    entry.offerId = offerId;
    entry.fetchedAt = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
    entry.sourceOperation = std::string(ProductApiOperation(context.productApi));
    if (!context.productInfo) {
        entry.status = catalogue::FetchStatus::Failed;
        entry.cause = "没有取到商品"_gbk;
    }
    return entry;
}

// The record of the product the worker fetched last, from whichever operation answered; a
// JSON operation that gave no product gives an empty record (no row), as an empty offer
// answer does.
OfferRecord MapProduct(WorkerContext& context, const std::string& offerId, int packageType,
                       const rules::PriceRule& prices) {
    OfferRecord record;
    if (context.productApi == ProductApi::OfferGet)
        record = MapOffer(context.document, offerId, packageType, prices);
    else if (context.productInfo)
        record = MapProductInfo(*context.productInfo, offerId, packageType, prices);
    else
        record.offerId = offerId;
    record.sourceOperation = ProductApiOperation(context.productApi);
    return record;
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
    context.aclRefusals = &run->aclRefusals;
    context.connections = std::move(connections);
    context.picturesAtOnce = run->config.picturesAtOnce;
    context.productApi = run->config.productApi;
    context.tokens = run->config.tokens.get();
    const bool legacyApi = context.productApi == ProductApi::OfferGet;
    const std::string thread = "线程："_gbk + Number(threadNumber);
    const std::string total = Number(run->batch.productTotal);

    for (;;) {
        if (!run->safePoint())
            return;
        const int m = run->batch.takeNextProduct();
        if (m == 0)
            break;
        if (run->fromJournal[static_cast<std::size_t>(m - 1)])
            continue; // its row came from the journal
        context.productNumber = m;
        const std::string product = Number(m) + "/" + total;
        const RunProduct& taken = run->products[static_cast<std::size_t>(m - 1)];

        // A product that cannot produce a row gets one line with the cause instead of the
        // lines of success.
        auto fail = [&](ProductFailure failure) {
            adapter.log(ProductFailureLine(threadNumber, m, run->batch.productTotal, failure));
            run->reportProgress(failure.cause);
        };

        adapter.log(thread + "  开始下载 第："_gbk + product + " 个宝贝:"_gbk + taken.name +
                    "\r\n");
        context.failure.reset();
        if (!(legacyApi ? RequestOffer(context, taken.offerId)
                        : RequestProductInfo(context, taken.offerId)))
            return;
        if (context.failure) {
            // The catalogue keeps every product asked for, those without an answer included.
            if (run->config.catalogue)
                RecordFetched(*run,
                              legacyApi ? ReadFetchFacts(context.document, taken.offerId)
                                        : ProductInfoFacts(context, taken.offerId),
                              OfferRecord{}, &*context.failure, adapter.packageType());
            fail(*context.failure);
            continue;
        }
        adapter.log(thread + "  开始获取 第："_gbk + product + " 个宝贝   基本信息！\r\n"_gbk);
        const int packageType = adapter.packageType();
        const RunSettingsValues settings = run->settings->values();
        const rules::ListingRules& rules = settings.rules;
        const rules::ForbiddenWords* forbidden = settings.shopReady.activeWords();
        catalogue::CatalogueEntry facts;
        if (run->config.catalogue)
            facts = legacyApi ? ReadFetchFacts(context.document, taken.offerId)
                              : ProductInfoFacts(context, taken.offerId);
        // A price the rule cannot read stays the supplier's, and one line says so.
        rules::PriceRule price = rules.price;
        std::string unreadablePrice;
        price.onUnreadable = [&unreadablePrice](std::string_view text) {
            if (unreadablePrice.empty())
                unreadablePrice = text;
        };
        OfferRecord record = MapProduct(context, taken.offerId, packageType, price);
        // A product that was fetched goes to the catalogue, with or without its row.
        auto recordFetched = [&](const ProductFailure* failure) {
            if (run->config.catalogue)
                RecordFetched(*run, std::move(facts), record, failure, packageType);
        };
        if (record.subject.empty()) {
            const ProductFailure failure{FailureCause::NoProduct, "答复中没有商品标题"_gbk};
            recordFetched(&failure);
            fail(failure);
            continue;
        }
        adapter.log(thread + "  获取成功 第："_gbk + product + " 个宝贝   基本信息！\r\n"_gbk);
        if (!unreadablePrice.empty())
            adapter.log(thread + "  第："_gbk + product + " 个宝贝   价格“"_gbk + unreadablePrice +
                        "”无法按价格规则计算，按供货价写入\r\n"_gbk);
        const std::vector<std::string> titleWords =
            forbidden ? forbidden->foundIn(record.subject) : std::vector<std::string>();
        LogRetitle(adapter, thread + "  第："_gbk + product, record, rules.title, forbidden);
        adapter.log(thread + "  开始获取 第："_gbk + product + "  个宝贝   描述信息！\r\n"_gbk);
        record.description = CleanDescription(
            legacyApi             ? context.document.textAt(std::string(kAnswerPrefix) + "/details")
            : context.productInfo ? ProductInfoDescription(*context.productInfo)
                                  : std::string());
        adapter.log(thread + "  成功获取 第："_gbk + product + "  个宝贝   描述信息！\r\n"_gbk);
        if (forbidden)
            LogForbiddenWords(adapter, thread + "  第："_gbk + product, titleWords,
                              forbidden->foundIn(record.description));
        if (adapter.descriptionPictureOptions().download &&
            !LocaliseDescriptionPictures(context, record))
            return;
        // A product whose description pictures failed it fetches no main pictures.
        if (!context.failure && !DownloadMainPictures(context, record))
            return;
        if (context.failure) {
            recordFetched(&*context.failure);
            fail(*context.failure);
            continue;
        }
        if (!AppendRow(*run, record, packageType, m)) {
            const ProductFailure failure{FailureCause::NoProduct, "无法生成数据包行"_gbk};
            recordFetched(&failure);
            fail(failure);
            continue;
        }
        recordFetched(nullptr);
        adapter.log(" "_gbk + thread + " 第："_gbk + product + " 个宝贝 下载完成！\r\n"_gbk);
        run->reportProgress(std::nullopt);
    }

    if (run->batch.finishedWorkers.fetch_add(1) + 1 == run->config.workerCount &&
        run->beginFinishing())
        FinishRun(*run, threadNumber, context.productNumber);
}

// A worker thread of its own, counted while it runs; nothing ever joins it. A worker whose
// thread cannot be started counts as one that found nothing to do, so the run still ends.
void StartWorker(const std::shared_ptr<RunState>& run, int threadNumber,
                 std::shared_ptr<net::ConnectionPool> connections) {
    LiveWorkers().add();
    const bool started =
        app::StartEngineThread([run, threadNumber, connections = std::move(connections)]() mutable {
            WorkerMain(std::move(run), threadNumber, std::move(connections));
            text::ReleaseDigestThreadState();
            imaging::ReleaseImagingThreadState();
            LiveWorkers().remove();
        });
    if (started)
        return;
    LiveWorkers().remove();
    if (run->batch.finishedWorkers.fetch_add(1) + 1 == run->config.workerCount &&
        run->beginFinishing())
        FinishRun(*run, threadNumber, 0);
}

} // namespace

PackageRun::PackageRun(collect::ProductList& list, RunHost& host,
                       std::shared_ptr<RunSettings> settings, RunConfig config)
    : list_(list), host_(host), settings_(std::move(settings)), config_(std::move(config)),
      pauseCaption_("暂停"_gbk) {}

PackageRun::~PackageRun() {
    if (!current_)
        return;
    // The run is cut short, not stopped by the user: its journal stays for a later run.
    if (current_->requestStop())
        current_->journal->close();
    current_->detachHost();
}

bool PackageRun::start(RunConfig config) {
    if (isRunning())
        return false;
    config_ = std::move(config);
    return start();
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
    // A package that could not be written is refused before anything is fetched for it.
    if (const std::string problem = PackageFolderProblem(settings.packagePath); !problem.empty()) {
        host_.showMessage(problem, "提示"_gbk);
        return false;
    }
    // The fingerprint covers the products the run will take: the rows with an ID.
    std::vector<std::string> offerIds;
    for (std::size_t row = 0; row < rows; ++row)
        if (!list_.cell(row, 3).empty())
            offerIds.push_back(list_.cell(row, 3));
    std::unique_ptr<RunJournal> journal =
        OpenJournalForRun(host_, settings.packagePath, settings.packageType,
                          FingerprintText(FingerprintOf(settings, offerIds)));
    if (!journal)
        return false;
    std::vector<std::size_t> withoutId;
    for (std::size_t row = 0; row < rows; ++row)
        if (list_.cell(row, 3).empty())
            withoutId.push_back(row);
    list_.removeRows(withoutId);
    host_.appendLogLine(app::LogLine("  去除空ID宝贝【实际宝贝数量为"_gbk +
                                     Number(static_cast<long long>(list_.count())) +
                                     "  个宝贝】\r\n"_gbk));

    if (current_)
        lastEnded_ = current_->counts();
    std::vector<RunProduct> products;
    products.reserve(list_.count());
    for (const collect::ProductListRow& row : list_.rows())
        products.push_back({row.offerId, row.name});
    ResumedRows resumed = ResumeFromJournal(host_, *journal, offerIds, settings.packageType);
    if (resumed.refused) {
        journal->close(); // it stays for a run under the settings it was made with
        return false;
    }
    current_ = std::make_shared<RunState>(list_, host_, settings_, config_, std::move(products));
    current_->resumeFrom(std::move(journal), std::move(resumed));
    CreateFolder(settings.pictureFolder);
    // Pictures a killed run was writing when it died leave temporary files: they go now.
    app::RemoveLeftTemporaryFiles(text::GbkToUtf8(settings.pictureFolder));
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
    halt(false);
}

void PackageRun::interrupt() {
    halt(true);
}

void PackageRun::halt(bool keepJournal) {
    if (!current_ || !current_->requestStop())
        return;
    if (keepJournal)
        current_->journal->close();
    else
        current_->journal->remove();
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

CompletionCounts PackageRun::completionCounts() const {
    return current_ ? current_->counts() : lastEnded_;
}

int PackageRun::heldWorkers() const {
    if (!current_)
        return 0;
    std::lock_guard lock(current_->controlMutex);
    return current_->held;
}

std::size_t LivePackageWorkers() {
    return LiveWorkers().value();
}

bool WaitForPackageWorkers(std::chrono::milliseconds limit) {
    return LiveWorkers().waitForZero(limit);
}

} // namespace package
