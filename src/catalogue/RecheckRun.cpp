#include "catalogue/RecheckRun.h"

#include "app/FileWrite.h"
#include "app/OperationLog.h"
#include "app/TaskQueue.h"
#include "catalogue/RecheckReport.h"
#include "collect/ListFile.h"
#include "package/PackageRun.h"
#include "platform/Utf8Path.h"
#include "settings/SavePath.h"
#include "text/Gbk.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

namespace catalogue {
namespace {

using namespace text::literals;
namespace fs = std::filesystem;

// A package run takes at most this many products.
constexpr std::size_t kRunLimit = 1000;

// The package runs of a re-check, hosted on the re-check's own thread: it drains what the
// workers post, and hands the log and the progress to the events. Nobody is asked anything: a
// journal of an interrupted run is never continued (the work folder is new anyway).
class RecheckRunHost : public package::RunHost {
public:
    explicit RecheckRunHost(const RecheckEvents& events) : events_(events) {}

    void post(std::function<void()> task) override { tasks_.post(std::move(task)); }
    void appendLogLine(const std::string& line) override {
        if (events_.log)
            events_.log(line);
    }
    void showMessage(const std::string& text, const std::string& title) override {
        appendLogLine(app::LogLine(title + "："_gbk + text + "\r\n"));
    }
    void openCompletionWindow(const package::CompletionCounts& counts) override {
        appendLogLine("复制完成！ 下载总数： "_gbk + std::to_string(counts.productTotal) +
                      " 成功下载： "_gbk + std::to_string(counts.rowCount) + " 下载失败： "_gbk +
                      std::to_string(counts.failedCount) + "\r\n");
        completion_ = counts;
    }
    void setRunControls(package::RunControls) override {}
    void showProgress(const package::RunProgress& progress) override {
        if (events_.progress)
            events_.progress(progress);
    }
    void runEnded() override { ended_ = true; }

    void runPending(std::chrono::milliseconds wait) { tasks_.runPending(wait); }
    bool ended() const { return ended_; }
    const std::optional<package::CompletionCounts>& completion() const { return completion_; }

private:
    const RecheckEvents& events_;
    app::TaskQueue tasks_;
    bool ended_ = false;
    std::optional<package::CompletionCounts> completion_;
};

// Runs a package run over `rows` to its end on this thread, into `packagePath` (GBK). False
// when it was stopped or refused to start; `packageWritten` says whether its file was written.
bool RunToEnd(const std::vector<collect::ProductListRow>& rows, const RecheckRequest& request,
              const std::shared_ptr<CatalogueRecorder>& recorder, const std::string& packagePath,
              const RecheckEvents& events, const std::atomic<bool>& stop, bool& packageWritten) {
    packageWritten = false;
    collect::ProductList list;
    list.append(rows);
    const settings::SavePathParts parts = settings::DeriveSavePathParts(packagePath);
    package::RunSettingsValues values = request.setup.values;
    values.packagePath = packagePath;
    values.pictureFolder = parts.saveDirectory + parts.packageBaseName;
    package::RunConfig config = request.setup.config;
    config.catalogue = recorder;
    RecheckRunHost host(events);
    package::PackageRun run(list, host, std::make_shared<package::RunSettings>(values),
                            std::move(config));
    if (stop || !run.start())
        return false;
    bool stopRequested = false;
    while (!host.ended() && run.isRunning()) {
        if (stop && !stopRequested) {
            run.stop();
            stopRequested = true;
        }
        host.runPending(std::chrono::milliseconds(50));
    }
    package::WaitForPackageWorkers(std::chrono::seconds(2));
    packageWritten = host.completion() && host.completion()->packageWritten;
    return host.completion().has_value() && !stopRequested;
}

// Runs over `rows` a run's worth at a time; the runs after the first write `packagePath` with
// ".2.csv", ".3.csv"... added. False when a run was stopped; `allWritten` says whether every
// package file was written.
bool RunInChunks(const std::vector<collect::ProductListRow>& rows, const RecheckRequest& request,
                 const std::shared_ptr<CatalogueRecorder>& recorder, const std::string& packagePath,
                 const RecheckEvents& events, const std::atomic<bool>& stop, bool& allWritten) {
    allWritten = true;
    for (std::size_t start = 0; start < rows.size(); start += kRunLimit) {
        const std::vector<collect::ProductListRow> chunk(
            rows.begin() + static_cast<std::ptrdiff_t>(start),
            rows.begin() + static_cast<std::ptrdiff_t>(std::min(rows.size(), start + kRunLimit)));
        const std::string path =
            start == 0 ? packagePath
                       : packagePath + "." + std::to_string(start / kRunLimit + 1) + ".csv";
        bool written = false;
        const bool ended = RunToEnd(chunk, request, recorder, path, events, stop, written);
        allWritten = allWritten && written;
        if (!ended)
            return false;
    }
    return true;
}

// A work folder of this re-check's own for its discarded package and its pictures.
fs::path MakeWorkFolder() {
    std::error_code ignored;
    const fs::path folder =
        fs::temp_directory_path(ignored) /
        ("tallowmere-recheck-" +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(folder, ignored);
    fs::permissions(folder, fs::perms::owner_all, ignored);
    return folder;
}

} // namespace

RecheckResult RunRecheck(const RecheckRequest& request, const RecheckEvents& events,
                         const std::atomic<bool>& stop) {
    RecheckResult result;
    // Each product once, in list order; rows without an id cannot be fetched.
    std::vector<collect::ProductListRow> rows;
    std::set<std::string> seen;
    for (const collect::ProductListRow& row : request.rows)
        if (!row.offerId.empty() && seen.insert(row.offerId).second)
            rows.push_back(row);
    if (rows.empty()) {
        result.end = RecheckEnd::NoProducts;
        return result;
    }

    // The last rows, read before the fresh fetches add theirs.
    std::vector<std::string> ids;
    for (const collect::ProductListRow& row : rows)
        ids.push_back(row.offerId);
    std::map<std::string, CatalogueEntry> lastRows;
    {
        CatalogueOptions readOnly;
        readOnly.readOnly = true;
        CatalogueOpening opening = Catalogue::Open(request.catalogue.path, readOnly);
        if (opening.catalogue)
            lastRows = opening.catalogue->lastOf(ids);
    }

    // The fresh fetches as the catalogue's writer completes them (pictures digested). Not
    // recording (record=0), the writer still digests and tells, writing nothing.
    CatalogueSettings writing = request.catalogue;
    if (!writing.record)
        writing = {std::string(), true};
    const std::shared_ptr<CatalogueRecorder> recorder =
        StartRecorder(writing, [log = events.log](const std::string& message) {
            if (log)
                log(app::LogLine(message));
        });
    if (!recorder) {
        result.end = RecheckEnd::NoRecorder;
        return result;
    }
    struct Fresh {
        std::mutex mutex;
        std::map<std::string, CatalogueEntry> entries;
    };
    const auto fresh = std::make_shared<Fresh>();
    recorder->setObserver([fresh](const CatalogueEntry& entry) {
        std::lock_guard lock(fresh->mutex);
        fresh->entries[entry.offerId] = entry;
    });

    const fs::path work = MakeWorkFolder();
    const std::string workPackage =
        text::Utf8ToGbk(platform::GenericUtf8OfPath(work / "recheck.csv"));
    bool written = false;
    const bool fetched = RunInChunks(rows, request, recorder, workPackage, events, stop, written);
    // The pictures are digested from the work folder: it goes once the writer is through.
    recorder->flush(std::chrono::seconds(60));
    recorder->setObserver({});
    std::error_code ignored;
    fs::remove_all(work, ignored);
    if (!fetched || stop) {
        result.end = RecheckEnd::Interrupted;
        return result;
    }

    std::vector<RecheckProduct> products;
    for (const collect::ProductListRow& row : rows)
        products.push_back({row.offerId, row.name});
    RecheckOutcome outcome;
    {
        std::lock_guard lock(fresh->mutex);
        outcome = CompareRecheck(products, lastRows, fresh->entries);
    }
    result.changes = std::move(outcome.changes);
    result.counts = CountChanges(result.changes);
    const std::set<std::string> changedIds(outcome.changedIds.begin(), outcome.changedIds.end());
    for (const collect::ProductListRow& row : rows)
        if (changedIds.count(row.offerId) != 0)
            result.changedRows.push_back(row);

    result.reportWritten = WriteRecheckReport(request.reportPath, result.changes);
    if (!request.changedPath.empty())
        result.changedListWritten = app::WriteFileAtomically(
            request.changedPath, collect::ListFileBytes(result.changedRows));
    if (!request.packagePath.empty() && !result.changedRows.empty()) {
        // Paths inside the engine are GBK texts; an absolute one keeps the picture links valid.
        const std::string path = text::Utf8ToGbk(platform::GenericUtf8OfPath(
            fs::absolute(platform::PathOfUtf8(request.packagePath), ignored)));
        RunInChunks(result.changedRows, request, recorder, path, events, stop,
                    result.packageWritten);
        recorder->flush(std::chrono::seconds(10));
    }
    return result;
}

std::vector<PricePoint> ReadPriceHistory(const std::string& path, const std::string& offerId) {
    CatalogueOptions readOnly;
    readOnly.readOnly = true;
    CatalogueOpening opening = Catalogue::Open(path, readOnly);
    if (!opening.catalogue)
        return {};
    return opening.catalogue->priceHistory(offerId);
}

} // namespace catalogue
