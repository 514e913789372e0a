// tallowmere-cli recheck: fetches every product of a list again, with the package run's own
#include "platform/Utf8Path.h"
// workers, connections and rules, compares each with its last row in the catalogue and writes
// what changed: a workbook, the list of changed products, and with --package a package of just
// those. The fresh fetches go to the catalogue like those of any run.
//
// Exit status: 0 the report was written (the closing line gives the counts); 2 bad arguments or
// input; 3 no API credentials; 4 the report, the changed list or the package could not be
// written; 130 interrupted (nothing written).

#include "app/FilePlaces.h"
#include "app/FileWrite.h"
#include "catalogue/Catalogue.h"
#include "catalogue/ProductChange.h"
#include "catalogue/RecheckReport.h"
#include "cli/CliArguments.h"
#include "cli/CliCatalogue.h"
#include "cli/CliCommands.h"
#include "cli/CliRunHost.h"
#include "collect/ListFile.h"
#include "net/TrustedCertificates.h"
#include "package/Credentials.h"
#include "package/PackageRun.h"
#include "rules/RulesOptions.h"
#include "settings/NetworkSettings.h"
#include "settings/Options.h"
#include "settings/SavePath.h"
#include "settings/ServerSettings.h"
#include "text/Gbk.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

namespace cli {
namespace {

using namespace text::literals;
namespace fs = std::filesystem;

// A package run takes at most this many products.
constexpr std::size_t kRunLimit = 1000;

std::atomic<int> stopSignal{0};

void Stop(int signal) {
    stopSignal = signal;
}

int Fail(const std::string& message, int status) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return status;
}

// What one run of the recheck needs besides its products.
struct RunInputs {
    package::RunConfig config;
    package::RunSettingsValues settings;
};

// Runs the package run over `rows` to its end on this thread. False when it was interrupted
// or refused to start.
bool RunToEnd(const std::vector<collect::ProductListRow>& rows, const RunInputs& inputs,
              const std::string& packagePath, bool& packageWritten) {
    collect::ProductList list;
    for (const collect::ProductListRow& row : rows)
        list.append(row);
    const settings::SavePathParts parts = settings::DeriveSavePathParts(packagePath);
    package::RunSettingsValues values = inputs.settings;
    values.packagePath = packagePath;
    values.pictureFolder = parts.saveDirectory + parts.packageBaseName;
    CliRunHost host;
    package::PackageRun run(list, host, std::make_shared<package::RunSettings>(values),
                            inputs.config);
    if (!run.start())
        return false;
    bool stopRequested = false;
    while (!host.ended() && run.isRunning()) {
        if (stopSignal != 0 && !stopRequested) {
            run.stop();
            stopRequested = true;
        }
        host.runPending(std::chrono::milliseconds(50));
    }
    package::WaitForPackageWorkers(std::chrono::seconds(2));
    const auto completion = host.completion();
    packageWritten = completion && completion->packageWritten;
    return completion.has_value();
}

// A work folder of this process's own for the recheck's discarded package and its pictures.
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

int RunRecheckCommand(const std::vector<std::string>& args) {
    CliArguments arguments;
    std::string error;
    if (!arguments.parse(args, {"list", "report", "changed", "package", "options"}, error))
        return Fail(error, 2);
    const auto listPath = arguments.get("list");
    const auto reportPath = arguments.get("report");
    if (!listPath || !reportPath)
        return Fail("recheck needs --list LIST and --report REPORT.xlsx", 2);
    const std::string iniPath =
        arguments.get("options").value_or(app::CurrentFilePlaces().optionsPath);

    const settings::ServerSettings server = settings::LoadServerSettings(iniPath);
    const package::ApiCredentialList credentials = package::LoadCredentials(server);
    if (credentials.empty())
        return Fail(text::GbkToUtf8(package::PresetLoadFailedMessage()), 3);
    settings::OptionsForm form;
    settings::ProgramOptions values;
    settings::LoadOptions(iniPath, form, values);
    const rules::LoadedRules rules = rules::LoadRules(iniPath);

    collect::ProductList imported;
    if (!collect::ImportListFile(imported, *listPath).done)
        return Fail("cannot read the list file " + *listPath, 2);
    // Each product once, in list order; rows without an id cannot be fetched.
    std::vector<collect::ProductListRow> rows;
    std::set<std::string> seen;
    for (const collect::ProductListRow& row : imported.rows())
        if (!row.offerId.empty() && seen.insert(row.offerId).second)
            rows.push_back(row);
    if (rows.empty())
        return Fail("the list " + *listPath + " holds no products; nothing to do", 2);

    // The last rows, read before the fresh fetches add theirs.
    const catalogue::CatalogueSettings catalogueSettings = CliCatalogueSettings(iniPath);
    std::vector<std::string> ids;
    for (const collect::ProductListRow& row : rows)
        ids.push_back(row.offerId);
    std::map<std::string, catalogue::CatalogueEntry> lastRows;
    {
        catalogue::CatalogueOptions readOnly;
        readOnly.readOnly = true;
        catalogue::CatalogueOpening opening =
            catalogue::Catalogue::Open(catalogueSettings.path, readOnly);
        if (opening.catalogue)
            lastRows = opening.catalogue->lastOf(ids);
    }

    // The fresh fetches as the catalogue's writer completes them (pictures digested).
    std::mutex freshMutex;
    std::map<std::string, catalogue::CatalogueEntry> fresh;
    // Not recording (CATALOGUE/record=0), the writer still digests and tells, writing nothing.
    catalogue::CatalogueSettings writing = catalogueSettings;
    if (!writing.record)
        writing = {std::string(), true};
    std::shared_ptr<catalogue::CatalogueRecorder> recorder = StartCliRecorder(writing);
    if (!recorder)
        return Fail("cannot start the catalogue's writer", 2);
    RunInputs inputs;
    const settings::NetworkSettings network = settings::LoadNetworkSettings(iniPath);
    net::SetTrustedCertificateFile(network.caFile);
    inputs.config.credentials = credentials;
    inputs.config.gatewayHost = server.gateway;
    inputs.config.keepAlive = network.keepAlive;
    inputs.config.picturesAtOnce = network.picturesAtOnce;
    inputs.config.sourceOperation = server.productApi;
    inputs.settings = package::RunSettingsFromOptions(form, values, {}, {});
    inputs.settings.rules = rules.rules;
    recorder->setObserver([&](const catalogue::CatalogueEntry& entry) {
        std::lock_guard lock(freshMutex);
        fresh[entry.offerId] = entry;
    });
    inputs.config.catalogue = recorder;

    stopSignal = 0;
    auto previousInt = std::signal(SIGINT, Stop);
    auto previousTerm = std::signal(SIGTERM, Stop);
    const fs::path work = MakeWorkFolder();
    const std::string workPackage = text::Utf8ToGbk((work / "recheck.csv").string());
    bool interrupted = false;
    for (std::size_t start = 0; start < rows.size() && !interrupted; start += kRunLimit) {
        const std::vector<collect::ProductListRow> chunk(
            rows.begin() + static_cast<std::ptrdiff_t>(start),
            rows.begin() + static_cast<std::ptrdiff_t>(std::min(rows.size(), start + kRunLimit)));
        bool written = false;
        interrupted = !RunToEnd(chunk, inputs, workPackage, written) || stopSignal != 0;
    }
    // The pictures are digested from the work folder: it goes once the writer is through.
    recorder->flush(std::chrono::seconds(60));
    recorder->setObserver({});
    std::error_code ignored;
    fs::remove_all(work, ignored);
    if (interrupted) {
        std::signal(SIGINT, previousInt);
        std::signal(SIGTERM, previousTerm);
        return Fail("interrupted: no report was written", 130);
    }

    std::vector<catalogue::RecheckProduct> products;
    for (const collect::ProductListRow& row : rows)
        products.push_back({row.offerId, row.name});
    catalogue::RecheckOutcome outcome;
    {
        std::lock_guard lock(freshMutex);
        outcome = catalogue::CompareRecheck(products, lastRows, fresh);
    }
    const std::vector<catalogue::ProductChange>& changes = outcome.changes;
    const std::set<std::string> changedIds(outcome.changedIds.begin(), outcome.changedIds.end());
    std::vector<collect::ProductListRow> changedRows;
    for (const collect::ProductListRow& row : rows)
        if (changedIds.count(row.offerId) != 0)
            changedRows.push_back(row);
    int status = 0;
    if (!catalogue::WriteRecheckReport(*reportPath, changes))
        status = Fail("cannot write the report " + *reportPath, 4);
    if (const auto changedPath = arguments.get("changed"))
        if (!app::WriteFileAtomically(*changedPath, collect::ListFileBytes(changedRows)))
            status = Fail("cannot write the changed list " + *changedPath, 4);
    if (const auto packagePath = arguments.get("package"); packagePath && !changedRows.empty()) {
        const std::string path = text::Utf8ToGbk(
            platform::GenericUtf8OfPath(fs::absolute(platform::PathOfUtf8(*packagePath), ignored)));
        bool written = false;
        for (std::size_t start = 0; start < changedRows.size(); start += kRunLimit) {
            const std::vector<collect::ProductListRow> chunk(
                changedRows.begin() + static_cast<std::ptrdiff_t>(start),
                changedRows.begin() +
                    static_cast<std::ptrdiff_t>(std::min(changedRows.size(), start + kRunLimit)));
            // More than one run's worth: each further run writes a package of its own.
            const std::string chunkPath =
                start == 0 ? path : path + "." + std::to_string(start / kRunLimit + 1) + ".csv";
            if (!RunToEnd(chunk, inputs, chunkPath, written) || !written)
                status = Fail("cannot write the package " + *packagePath, 4);
        }
        recorder->flush(std::chrono::seconds(10));
    }
    std::signal(SIGINT, previousInt);
    std::signal(SIGTERM, previousTerm);
    const std::string closing =
        text::GbkToUtf8(catalogue::RecheckClosingLine(catalogue::CountChanges(changes)));
    std::printf("%s\n", closing.c_str());
    std::fflush(stdout);
    return status;
}

} // namespace cli
