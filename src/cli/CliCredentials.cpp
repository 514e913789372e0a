// tallowmere-cli credentials: the app keys of the shop owner's own Open API app, kept in the
// local preset document beside the options file.
//
//   credentials add --key K --secret S   (--secret - reads the secret from standard input)
//   credentials list
//   credentials remove --key K
//   credentials test [--offer ID] [--timeout SECONDS]
//
// Each takes --options INI. Exit status: 0 done (test: every key can be used); 1 test: some key
// cannot be used yet (each one's reason on standard output); 2 bad arguments, a refused entry or
// a key that is not there; 3 nothing to test, or the document cannot be read; 4 the document or
// the options file cannot be written (nothing changed). No secret is ever printed.

#include "app/FilePlaces.h"
#include "cli/CliArguments.h"
#include "cli/CliCommands.h"
#include "package/CredentialCheck.h"
#include "package/Credentials.h"
#include "package/LocalPreset.h"
#include "package/RunSetup.h"
#include "platform/HiddenInput.h"
#include "settings/ServerSettings.h"
#include "text/Gbk.h"

#include <charconv>
#include <cstdio>
#include <iostream>
#include <string>

namespace cli {
namespace {

using namespace text::literals;

void Out(const std::string& gbk) {
    std::fprintf(stdout, "%s\n", text::GbkToUtf8(gbk).c_str());
}

void Err(const std::string& gbk) {
    std::fprintf(stderr, "%s\n", text::GbkToUtf8(gbk).c_str());
}

int Usage(const std::string& error) {
    std::fprintf(stderr,
                 "%s\nUsage:\n"
                 "  tallowmere-cli credentials add --key KEY --secret SECRET|- [--options INI]\n"
                 "  tallowmere-cli credentials list [--options INI]\n"
                 "  tallowmere-cli credentials remove --key KEY [--options INI]\n"
                 "  tallowmere-cli credentials test [--offer ID] [--timeout SECONDS] "
                 "[--options INI]\n",
                 error.c_str());
    return 2;
}

// The notes and the message of an edit, then its status as the exit status.
int Report(const package::PresetEdit& edit, const std::string& doneText) {
    for (const std::string& note : edit.notes)
        Err(note);
    if (!edit.done()) {
        Err(edit.message);
        return static_cast<int>(edit.status);
    }
    Out(doneText);
    return 0;
}

std::string CountText(const package::PresetEdit& edit, const std::string& optionsPath) {
    return "本机共有 "_gbk + std::to_string(edit.credentials.size()) + " 组密钥，保存在 "_gbk +
           text::Utf8ToGbk(package::LocalPresetDocumentPath(optionsPath)) + "。"_gbk;
}

int Add(const CliArguments& arguments, const std::string& optionsPath) {
    const auto key = arguments.get("key");
    auto secret = arguments.get("secret");
    if (!key || !secret)
        return Usage("credentials add needs --key KEY and --secret SECRET (or - to read it)");
    if (*secret == "-") {
        // One line from standard input, so the secret stays out of the shell's history; typed
        // at a terminal, it is not shown.
        std::string line;
        platform::ReadLineHidden(line);
        secret = line;
    } else {
        Err("注意：写在命令行上的 AppSecret 会留在命令历史和进程列表里。请改用 --secret -，"
            "再输入 AppSecret（输入时不显示）。"_gbk);
    }
    const package::PresetEdit edit =
        package::AddAppKey(optionsPath, text::Utf8ToGbk(*key), text::Utf8ToGbk(*secret));
    const std::string added = edit.credentials.empty() ? "" : edit.credentials.back().appKey;
    return Report(edit, "已添加 AppKey "_gbk + added + "。"_gbk + CountText(edit, optionsPath));
}

int Remove(const CliArguments& arguments, const std::string& optionsPath) {
    const auto key = arguments.get("key");
    if (!key)
        return Usage("credentials remove needs --key KEY");
    const package::PresetEdit edit = package::RemoveAppKey(optionsPath, text::Utf8ToGbk(*key));
    return Report(edit, "已删除 AppKey "_gbk + text::Utf8ToGbk(*key) + "。"_gbk +
                            CountText(edit, optionsPath));
}

void PrintKeys(const package::ApiCredentialList& credentials) {
    for (const package::ApiCredential& credential : credentials)
        Out(credential.appKey + "\t" + package::MaskSecret(credential.appSecret));
}

int List(const std::string& optionsPath) {
    const settings::ServerSettings server = settings::LoadServerSettings(optionsPath);
    switch (package::KindOfPreset(server, optionsPath)) {
    case package::PresetKind::None:
        Err("还没有设置开放平台应用的密钥：可以用 credentials add 添加。"_gbk);
        return 0;
    case package::PresetKind::Local: {
        const package::PresetEdit read = package::ReadLocalPreset(optionsPath);
        if (!read.done())
            return Report(read, "");
        Err("本机的密钥文档："_gbk +
            text::Utf8ToGbk(package::LocalPresetDocumentPath(optionsPath)));
        PrintKeys(read.credentials);
        return 0;
    }
    case package::PresetKind::Other: {
        package::TrustCertificatesOf(optionsPath);
        const package::PresetLoad load = package::LoadPreset(server);
        if (load.credentials.empty()) {
            Err(package::PresetProblemText(load));
            return 3;
        }
        Err("密钥由预定信息 "_gbk + text::Utf8ToGbk(load.address) + " 提供（只读）。"_gbk);
        PrintKeys(load.credentials);
        return 0;
    }
    }
    return 0;
}

int Test(const CliArguments& arguments, const std::string& optionsPath) {
    package::KeyCheckOptions options;
    if (const auto offer = arguments.get("offer"))
        options.offerId = *offer;
    if (const auto timeout = arguments.get("timeout")) {
        const auto [end, error] = std::from_chars(
            timeout->data(), timeout->data() + timeout->size(), options.timeoutSeconds);
        if (error != std::errc() || end != timeout->data() + timeout->size() ||
            options.timeoutSeconds <= 0)
            return Usage("--timeout needs a positive number of seconds");
    }
    const settings::ServerSettings server = settings::LoadServerSettings(optionsPath);
    options.gatewayHost = server.gateway;
    // The keys the program would work with: loaded the way start-up loads them, and checked
    // over connections that trust what the runs trust.
    package::TrustCertificatesOf(optionsPath);
    const package::PresetLoad load = package::LoadPreset(server);
    if (load.credentials.empty()) {
        Err(package::PresetProblemText(load));
        return 3;
    }
    bool allUsable = true;
    for (const package::ApiCredential& credential : load.credentials) {
        const package::KeyCheck check = package::CheckAppKey(credential, options);
        Out("AppKey "_gbk + check.appKey + "："_gbk + package::VerdictCaption(check.verdict) +
            (check.code.empty() ? "" : " " + check.code));
        Out("  "_gbk + check.explanation);
        allUsable = allUsable && check.usable();
    }
    return allUsable ? 0 : 1;
}

} // namespace

int RunCredentialsCommand(const std::vector<std::string>& args) {
    if (args.empty())
        return Usage("credentials needs add, list, remove or test");
    const std::string action = args[0];
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    const std::vector<std::string> allowed =
        action == "add"      ? std::vector<std::string>{"key", "secret", "options"}
        : action == "remove" ? std::vector<std::string>{"key", "options"}
        : action == "list"   ? std::vector<std::string>{"options"}
        : action == "test"   ? std::vector<std::string>{"offer", "timeout", "options"}
                             : std::vector<std::string>{};
    if (allowed.empty())
        return Usage("unknown credentials action: " + action);
    CliArguments arguments;
    std::string error;
    if (!arguments.parse(rest, allowed, error))
        return Usage(error);
    const std::string optionsPath =
        arguments.get("options").value_or(app::CurrentFilePlaces().optionsPath);
    if (action == "add")
        return Add(arguments, optionsPath);
    if (action == "remove")
        return Remove(arguments, optionsPath);
    if (action == "list")
        return List(optionsPath);
    return Test(arguments, optionsPath);
}

} // namespace cli
