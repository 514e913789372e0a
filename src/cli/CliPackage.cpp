// tallowmere-cli package: the package run without windows.
//
// Exit status: 0 the package file was written; 2 bad arguments or input (the reason on standard
// error); 3 no API credentials could be loaded; 4 the package's folder does not exist (said at
// once, before any request) or writing the package file failed; 5 the
// remaining list could not be written; 130 the run was interrupted before its package was
// written (no package file; the pictures of finished products stay, the remaining list holds
// every product).
//
// Ctrl-C (SIGINT) stops the run as the window's stop button does: its journal goes. SIGTERM (a
// program or a system that ends) cuts the run short as a crash would: its journal stays, and
// --resume continues the run later.

#include "app/FilePlaces.h"
#include "app/FileWrite.h"
#include "cli/CliArguments.h"
#include "cli/CliCatalogue.h"
#include "cli/CliCommands.h"
#include "cli/CliRunHost.h"
#include "cli/StdoutLog.h"
#include "collect/ListFile.h"
#include "package/Credentials.h"
#include "package/LocalFiles.h"
#include "package/LocalPreset.h"
#include "package/PackageRun.h"
#include "package/RunSetup.h"
#include "platform/Utf8Path.h"
#include "rules/RulesOptions.h"
#include "rules/ShopReady.h"
#include "settings/Options.h"
#include "settings/SavePath.h"
#include "settings/ServerSettings.h"
#include "text/Gbk.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>

namespace cli {
namespace {

using namespace text::literals;

std::atomic<int> interruption{0}; // the signal that interrupted the run

void Interrupt(int signal) {
    interruption = signal;
}

int Fail(const std::string& message, int status) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return status;
}

} // namespace

int RunPackageCommand(const std::vector<std::string>& args) {
    CliArguments arguments;
    std::string error;
    if (!arguments.parse(args, {"list", "out", "options", "remaining"}, error, {"resume"}))
        return Fail(error, 2);
    const auto listPath = arguments.get("list");
    const auto outPath = arguments.get("out");
    if (!listPath || !outPath)
        return Fail("package needs --list LIST and --out PACKAGE", 2);
    const std::string iniPath =
        arguments.get("options").value_or(app::CurrentFilePlaces().optionsPath);

    // The package path plays the role of the save-path box; its directory and base name give
    // the picture folder. An absolute path keeps the local picture links valid anywhere.
    // Paths inside the engine are GBK texts, like the links to them in the package.
    std::error_code ignored;
    const std::string packagePath = text::Utf8ToGbk(platform::GenericUtf8OfPath(
        std::filesystem::absolute(platform::PathOfUtf8(*outPath), ignored)));
    // A package that could not be written is refused before any request.
    if (const std::string problem = package::PackageFolderProblem(packagePath); !problem.empty())
        return Fail(text::GbkToUtf8(problem), 4);

    const settings::ServerSettings server = settings::LoadServerSettings(iniPath);
    package::TrustCertificatesOf(iniPath); // the key load trusts them too
    const package::ApiCredentialList credentials =
        package::LoadPresetWithOwnKeys(server, iniPath).credentials;
    if (credentials.empty())
        return Fail(text::GbkToUtf8(package::PresetLoadFailedMessage()), 3);

    settings::OptionsForm form;
    settings::ProgramOptions values;
    settings::LoadOptions(iniPath, form, values);
    StdoutLog log;
    const rules::LoadedRules rules = rules::LoadRules(iniPath);
    if (!rules.notice.empty())
        log.log(rules.notice);
    const rules::LoadedShopReady shopReady = rules::LoadShopReady(iniPath);
    if (!shopReady.notice.empty())
        log.log(shopReady.notice);

    // A product listed twice is fetched twice, as the window's list would, and the run's output
    // stays as it always was; with 不重复添加 the repeats are left out and each says so.
    collect::ProductList list;
    const collect::DuplicateCheck duplicates = rules.rules.skipDuplicates
                                                   ? collect::DuplicateCheck{true, &log}
                                                   : collect::DuplicateCheck{};
    const collect::ListFileOutcome imported = collect::ImportListFile(list, *listPath, duplicates);
    if (!imported.done)
        return Fail("cannot read the list file " + *listPath, 2);

    const settings::SavePathParts parts = settings::DeriveSavePathParts(packagePath);
    if (parts.packageBaseName.empty())
        return Fail(text::GbkToUtf8("请检查文件名是否正确！"_gbk), 2);
    if (list.count() == 0)
        return Fail("the list " + *listPath + " holds no products; nothing to do", 2);

    CliRunHost host(arguments.has("resume"));
    package::RunSources sources;
    sources.optionsPath = iniPath;
    sources.server = server;
    sources.credentials = credentials;
    sources.form = form;
    sources.options = values;
    sources.rules = rules.rules;
    sources.shopReady = shopReady.settings;
    sources.packagePath = packagePath;
    sources.tokenNotice = [](const std::string& message) { StdoutLog().log(message); };
    package::RunSetup setup = package::BuildRunSetup(sources);
    const auto catalogue = StartCliRecorder(CliCatalogueSettings(iniPath));
    setup.config.catalogue = catalogue;
    auto runSettings = std::make_shared<package::RunSettings>(std::move(setup.values));
    package::PackageRun run(list, host, runSettings, std::move(setup.config));

    interruption = 0;
    auto previousInt = std::signal(SIGINT, Interrupt);
    auto previousTerm = std::signal(SIGTERM, Interrupt);
    const bool started = run.start();
    if (started && arguments.has("resume") && !host.askedToContinue())
        std::fputs("no interrupted run of this package to continue: every product is fetched\n",
                   stderr);
    // The main thread runs what the workers hand it until the run has ended or was stopped. A
    // stop aborts the transfers in flight, so it takes effect at once; a run that is already
    // writing its package cannot be stopped and is waited for.
    bool stopRequested = false;
    while (started && !host.ended() && run.isRunning()) {
        if (interruption != 0 && !stopRequested) {
            if (interruption == SIGTERM)
                run.interrupt();
            else
                run.stop();
            stopRequested = true;
        }
        host.runPending(std::chrono::milliseconds(50));
    }
    std::signal(SIGINT, previousInt);
    std::signal(SIGTERM, previousTerm);
    package::WaitForPackageWorkers(std::chrono::seconds(2));
    // What the workers handed the catalogue is written before the program ends.
    if (catalogue)
        catalogue->flush(std::chrono::seconds(10));
    if (!started)
        return 2; // the run's own message is on standard error

    // The products left in the list: the failed ones, or all of them after a stop.
    if (const auto remaining = arguments.get("remaining")) {
        if (!app::WriteFileAtomically(*remaining, collect::ListFileBytes(list.rows())))
            return Fail("cannot write the remaining list " + *remaining, 5);
    }
    const auto completion = host.completion();
    if (!completion)
        return Fail(interruption == SIGTERM ? "interrupted: no package was written; --resume "
                                              "continues the run"
                                            : "interrupted: no package was written",
                    130);
    return completion->packageWritten ? 0 : 4;
}

} // namespace cli
