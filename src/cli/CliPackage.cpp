// tallowmere-cli package: the package run without windows.
//
// Exit status: 0 the package file was written; 2 bad arguments or input (the reason on standard
// error); 3 no API credentials could be loaded; 4 writing the package file failed; 130 the run
// was interrupted (nothing written, the list left as it was).

#include "app/FileWrite.h"
#include "app/ProgramPaths.h"
#include "cli/CliArguments.h"
#include "cli/CliCommands.h"
#include "cli/CliRunHost.h"
#include "collect/ListFile.h"
#include "package/Credentials.h"
#include "package/PackageRun.h"
#include "settings/Options.h"
#include "settings/SavePath.h"
#include "settings/ServerSettings.h"
#include "text/Gbk.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace cli {
namespace {

using namespace text::literals;

std::atomic<bool> interrupted{false};

void Interrupt(int) {
    interrupted = true;
}

int Fail(const std::string& message, int status) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return status;
}

} // namespace

int RunPackageCommand(const std::vector<std::string>& args) {
    CliArguments arguments;
    std::string error;
    if (!arguments.parse(args, {"list", "out", "options", "remaining"}, error))
        return Fail(error, 2);
    const auto listPath = arguments.get("list");
    const auto outPath = arguments.get("out");
    if (!listPath || !outPath)
        return Fail("package needs --list LIST and --out PACKAGE", 2);
    const std::string iniPath =
        arguments.get("options").value_or(app::OptionsPath(app::ProgramDirectory()));

    const settings::ServerSettings server = settings::LoadServerSettings(iniPath);
    const package::ApiCredentialList credentials = package::LoadCredentials(server);
    if (credentials.empty())
        return Fail(text::GbkToUtf8(package::PresetLoadFailedMessage()), 3);

    settings::OptionsForm form;
    settings::ProgramOptions values;
    settings::LoadOptions(iniPath, form, values);

    collect::ProductList list;
    const collect::ListFileOutcome imported = collect::ImportListFile(list, *listPath);
    if (!imported.done)
        return Fail("cannot read the list file " + *listPath, 2);

    // The package path plays the role of the save-path box; its directory and base name give
    // the picture folder. An absolute path keeps the local picture links valid anywhere.
    // Paths inside the engine are GBK texts, like the links to them in the package.
    std::error_code ignored;
    const std::string packagePath =
        text::Utf8ToGbk(std::filesystem::absolute(*outPath, ignored).string());
    const settings::SavePathParts parts = settings::DeriveSavePathParts(packagePath);
    if (parts.packageBaseName.empty())
        return Fail(text::GbkToUtf8("请检查文件名是否正确！"_gbk), 2);
    if (list.count() == 0)
        return Fail("the list " + *listPath + " holds no products; nothing to do", 2);

    CliRunHost host(list, packagePath, parts.saveDirectory + parts.packageBaseName, form, values);
    package::RunConfig config;
    config.credentials = credentials;
    config.gatewayHost = server.gateway;
    package::PackageRun run(host, config);

    interrupted = false;
    auto previousInt = std::signal(SIGINT, Interrupt);
    auto previousTerm = std::signal(SIGTERM, Interrupt);
    const bool started = run.start();
    while (started && run.isRunning() && !interrupted)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (interrupted)
        run.stop();
    run.waitForWorkers();
    std::signal(SIGINT, previousInt);
    std::signal(SIGTERM, previousTerm);
    if (!started)
        return 2; // the run's own message is on standard error

    if (const auto remaining = arguments.get("remaining")) {
        if (!app::WriteFileAtomically(*remaining, collect::ListFileBytes(list.rows())))
            std::fprintf(stderr, "cannot write the remaining list %s\n", remaining->c_str());
    }
    if (interrupted)
        return Fail("interrupted: no package was written", 130);
    const auto completion = host.completion();
    return completion && completion->packageWritten ? 0 : 4;
}

} // namespace cli
