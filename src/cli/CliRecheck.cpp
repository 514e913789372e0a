// tallowmere-cli recheck: fetches every product of a list again, with the package run's own
// workers, connections and rules, compares each with its last row in the catalogue and writes
// what changed: a workbook, the list of changed products, and with --package a package of just
// those. The fresh fetches go to the catalogue like those of any run.
//
// Exit status: 0 the report was written (the closing line gives the counts); 2 bad arguments or
// input; 3 no API credentials; 4 the report, the changed list or the package could not be
// written; 130 interrupted (nothing written).

#include "app/FilePlaces.h"
#include "catalogue/RecheckRun.h"
#include "cli/CliArguments.h"
#include "cli/CliCatalogue.h"
#include "cli/CliCommands.h"
#include "cli/StdoutLog.h"
#include "collect/ListFile.h"
#include "package/Credentials.h"
#include "package/LocalPreset.h"
#include "package/RunSetup.h"
#include "rules/RulesOptions.h"
#include "rules/ShopReady.h"
#include "settings/Options.h"
#include "settings/ServerSettings.h"
#include "text/Gbk.h"

#include <atomic>
#include <csignal>
#include <cstdio>

namespace cli {
namespace {

std::atomic<bool> stopRequested{false};

void Stop(int) {
    stopRequested = true;
}

int Fail(const std::string& message, int status) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return status;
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
    package::TrustCertificatesOf(iniPath); // the key load trusts them too
    const package::ApiCredentialList credentials =
        package::LoadPresetWithOwnKeys(server, iniPath).credentials;
    if (credentials.empty())
        return Fail(text::GbkToUtf8(package::PresetLoadFailedMessage()), 3);

    catalogue::RecheckRequest request;
    collect::ProductList imported;
    if (!collect::ImportListFile(imported, *listPath).done)
        return Fail("cannot read the list file " + *listPath, 2);
    request.rows = imported.rows();

    // The same setup as a package run of this options file.
    package::RunSources sources;
    sources.optionsPath = iniPath;
    sources.server = server;
    sources.credentials = credentials;
    settings::LoadOptions(iniPath, sources.form, sources.options);
    sources.rules = rules::LoadRules(iniPath).rules;
    sources.shopReady = rules::LoadShopReady(iniPath).settings;
    sources.tokenNotice = [](const std::string& message) { StdoutLog().log(message); };
    request.setup = package::BuildRunSetup(sources);
    request.catalogue = CliCatalogueSettings(iniPath);
    request.reportPath = *reportPath;
    request.changedPath = arguments.get("changed").value_or(std::string());
    request.packagePath = arguments.get("package").value_or(std::string());

    catalogue::RecheckEvents events;
    events.log = [](const std::string& line) {
        // One write per line: the lines of the run and of the catalogue's writer never mix.
        const std::string utf8 = text::GbkToUtf8(line);
        std::fwrite(utf8.data(), 1, utf8.size(), stdout);
        std::fflush(stdout);
    };

    stopRequested = false;
    auto previousInt = std::signal(SIGINT, Stop);
    auto previousTerm = std::signal(SIGTERM, Stop);
    const catalogue::RecheckResult result = catalogue::RunRecheck(request, events, stopRequested);
    std::signal(SIGINT, previousInt);
    std::signal(SIGTERM, previousTerm);

    switch (result.end) {
    case catalogue::RecheckEnd::NoProducts:
        return Fail("the list " + *listPath + " holds no products; nothing to do", 2);
    case catalogue::RecheckEnd::NoRecorder:
        return Fail("cannot start the catalogue's writer", 2);
    case catalogue::RecheckEnd::Interrupted:
        return Fail("interrupted: no report was written", 130);
    case catalogue::RecheckEnd::Done:
        break;
    }
    int status = 0;
    if (!result.reportWritten)
        status = Fail("cannot write the report " + *reportPath, 4);
    if (!result.changedListWritten)
        status = Fail("cannot write the changed list " + request.changedPath, 4);
    if (!result.packageWritten)
        status = Fail("cannot write the package " + request.packagePath, 4);
    const std::string closing = text::GbkToUtf8(catalogue::RecheckClosingLine(result.counts));
    std::printf("%s\n", closing.c_str());
    std::fflush(stdout);
    return status;
}

} // namespace cli
