// tallowmere-cli credentials: the app keys of the shop owner's own Open API app, kept in the
// local preset document beside the options file.
//
//   credentials add --key K --secret S   (--secret - reads the secret from standard input)
//   credentials list
//   credentials remove --key K
//   credentials test [--offer ID] [--timeout SECONDS]
//   credentials authorise --key K [--redirect URI]
//
// Each takes --options INI. Exit status: 0 done (test: every key can be used); 1 test: some key
// cannot be used yet (each one's reason on standard output); 2 bad arguments, a refused entry or
// a key that is not there; 3 nothing to test, or the document cannot be read; 4 the document or
// the options file cannot be written (nothing changed). No secret is ever printed.
//
// authorise prints the address of the member's login page for the key and reads, from standard
// input, the address the browser was sent to after the login (or only the code in it); the
// tokens are kept beside the key, owner-only, and never printed. --redirect sets the redirect
// address registered with the app (kept for the next time); authorise exits 5 when the reply
// was refused or the gateway gave no token. test also prints the table of the four product
// operations for each key.

#include "app/FilePlaces.h"
#include "cli/CliArguments.h"
#include "cli/CliCommands.h"
#include "package/AuthorisationAddress.h"
#include "package/CredentialCheck.h"
#include "package/Credentials.h"
#include "package/LocalPreset.h"
#include "package/MemberToken.h"
#include "package/ProductApiCheck.h"
#include "package/RunSetup.h"
#include "platform/Clock.h"
#include "platform/HiddenInput.h"
#include "settings/ServerSettings.h"
#include "text/Gbk.h"

#include <charconv>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <limits>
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
                 "[--options INI]\n"
                 "  tallowmere-cli credentials authorise --key KEY [--redirect URI] "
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
    // A character the document cannot hold is refused before the texts become GBK.
    if (const std::string problem = package::TypedEntryProblem(*key, *secret); !problem.empty()) {
        Err(problem);
        return static_cast<int>(package::PresetEditStatus::BadInput);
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

// The local time of a moment in milliseconds, "2026-12-14 21:30".
std::string LocalTimeText(long long milliseconds) {
    const std::tm local = platform::LocalCalendar(static_cast<std::time_t>(milliseconds / 1000));
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

// The member's authorisation of a key as the list shows it (GBK).
std::string AuthorisationText(const package::MemberToken& token) {
    const long long now = package::NowMilliseconds();
    const std::string member = text::Utf8ToGbk(token.memberId);
    switch (package::StateOf(token, now)) {
    case package::TokenState::None:
        return "未授权"_gbk;
    case package::TokenState::Valid:
        return "已授权 会员 "_gbk + member + "，有效期至 "_gbk +
               LocalTimeText(token.accessExpiresMs);
    case package::TokenState::Renewable:
        return "已授权 会员 "_gbk + member + "，访问令牌已过期，可续期至 "_gbk +
               (token.refreshExpiresMs == std::numeric_limits<long long>::max()
                    ? "（未说明）"_gbk
                    : LocalTimeText(token.refreshExpiresMs));
    case package::TokenState::Expired:
        return "授权已过期（会员 "_gbk + member + "）：请重新授权"_gbk;
    }
    return {};
}

// One line per key: the key and its masked secret, then its authorisation when it has one.
void PrintKeys(const package::ApiCredentialList& credentials, const std::string& optionsPath) {
    const package::MemberTokens tokens =
        package::LoadMemberTokens(package::MemberTokenFilePath(optionsPath));
    for (const package::ApiCredential& credential : credentials) {
        const auto found = tokens.find(credential.appKey);
        Out(credential.appKey + "\t" + package::MaskSecret(credential.appSecret) +
            (found == tokens.end() ? std::string() : "\t" + AuthorisationText(found->second)));
    }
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
        PrintKeys(read.credentials, optionsPath);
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
        PrintKeys(load.credentials, optionsPath);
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
    // Each key, then which product operation it may call (with the member's tokens when they
    // are held): the key's lines as soon as it is known, the table of every key at the end.
    bool allUsable = true;
    std::vector<package::KeyApiChecks> apiChecks;
    package::TestAppKeys(load.credentials, options, package::MemberTokenFilePath(optionsPath),
                         [&](std::size_t, const package::KeyTest& test) {
                             const package::KeyCheck& check = test.key;
                             Out("AppKey "_gbk + check.appKey + "："_gbk +
                                 package::VerdictCaption(check.verdict) +
                                 (check.code.empty() ? "" : " " + check.code));
                             Out("  "_gbk + check.explanation);
                             allUsable = allUsable && check.usable();
                             apiChecks.push_back(test.apis);
                         });
    Out("");
    std::string table = package::ApiCheckTable(apiChecks);
    table.pop_back();
    Out(table);
    const auto usable = package::FirstUsableApi(apiChecks);
    if (usable)
        Out("可以使用的接口：product_api="_gbk + std::string(package::ProductApiSetting(*usable)) +
            (server.productApi == package::ProductApiSetting(*usable) ? "（正在使用）"_gbk : ""));
    else
        Out("没有一个接口对所有密钥都可以使用。"_gbk);
    return allUsable ? 0 : 1;
}

int Authorise(const CliArguments& arguments, const std::string& optionsPath) {
    const auto key = arguments.get("key");
    if (!key)
        return Usage("credentials authorise needs --key KEY");
    const settings::ServerSettings server = settings::LoadServerSettings(optionsPath);
    const package::PresetLoad load = package::LoadPreset(server);
    const package::ApiCredential* credential = nullptr;
    for (const package::ApiCredential& candidate : load.credentials)
        if (candidate.appKey == text::Utf8ToGbk(*key))
            credential = &candidate;
    if (credential == nullptr) {
        Err("没有这个 AppKey："_gbk + text::Utf8ToGbk(*key));
        return 2;
    }
    const std::string tokenFile = package::MemberTokenFilePath(optionsPath);
    package::MemberTokens tokens = package::LoadMemberTokens(tokenFile);
    std::string redirectUri =
        arguments.get("redirect").value_or(tokens[credential->appKey].redirectUri);
    if (redirectUri.empty())
        return Usage("the first authorisation of a key needs --redirect URI (the redirect "
                     "address registered with the app)");
    const std::string state = package::NewAuthorisationState();
    Err("请在浏览器中打开下面的地址，登录 1688 会员并同意授权；然后把浏览器被转到的地址（或其中的 "
        "code）粘贴到这里，按回车："_gbk);
    std::fprintf(
        stdout, "%s\n",
        package::AuthoriseAddress(server.authHost, credential->appKey, redirectUri, state).c_str());
    std::fflush(stdout);
    std::string reply;
    std::getline(std::cin, reply);
    const package::AuthorisationReply read =
        package::ReadAuthorisationReply(reply, redirectUri, state);
    if (read.code.empty()) {
        Err(read.error);
        return 5;
    }
    const package::TokenExchange exchange =
        package::ExchangeAuthorisationCode(server.gateway, *credential, redirectUri, read.code);
    if (!exchange.done) {
        Err("开放平台没有给出令牌："_gbk + text::Utf8ToGbk(exchange.error));
        return 5;
    }
    tokens[credential->appKey] = exchange.token;
    if (!package::SaveMemberTokens(tokenFile, tokens)) {
        Err("令牌文件写不进去："_gbk + text::Utf8ToGbk(tokenFile));
        return 4;
    }
    Out("AppKey "_gbk + credential->appKey + "："_gbk + AuthorisationText(exchange.token));
    return 0;
}

} // namespace

int RunCredentialsCommand(const std::vector<std::string>& args) {
    if (args.empty())
        return Usage("credentials needs add, list, remove, test or authorise");
    const std::string action = args[0];
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    const std::vector<std::string> allowed =
        action == "add"         ? std::vector<std::string>{"key", "secret", "options"}
        : action == "remove"    ? std::vector<std::string>{"key", "options"}
        : action == "list"      ? std::vector<std::string>{"options"}
        : action == "test"      ? std::vector<std::string>{"offer", "timeout", "options"}
        : action == "authorise" ? std::vector<std::string>{"key", "redirect", "options"}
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
    if (action == "authorise")
        return Authorise(arguments, optionsPath);
    return Test(arguments, optionsPath);
}

} // namespace cli
