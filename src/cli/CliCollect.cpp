// tallowmere-cli collect: add-to-list and the listing crawl without a window. The list starts
// as the rows of the list file when it exists; the rows collected are added at the end of the
// file, and every other byte of it (notes, lines that are no rows) stays. There is no hidden
// browser, so every listing page comes from the direct page fetch, without waiting cycles.
//
// Exit status: 0 done; 2 bad arguments; 3 the list file exists but cannot be read (it is left
// as it is); 4 the list file could not be written.

#include "app/FilePlaces.h"
#include "cli/CliArguments.h"
#include "cli/CliCommands.h"
#include "cli/StdoutLog.h"
#include "collect/Collector.h"
#include "collect/ListFile.h"
#include "collect/NetPageSource.h"
#include "platform/Utf8Path.h"
#include "rules/RulesOptions.h"
#include "settings/ServerSettings.h"
#include "text/Gbk.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace cli {
namespace {

constexpr const char* kCollectUsage =
    "Usage: tallowmere-cli collect --mode single|list|shop --address ADDR --list LIST "
    "[--options INI]\n";

void PrintMessage(const std::string& gbkMessage) {
    std::fprintf(stderr, "%s\n", text::GbkToUtf8(gbkMessage).c_str());
}

bool ReadMode(const std::string& name, collect::CollectionMode& mode) {
    if (name == "single")
        mode = collect::CollectionMode::Single;
    else if (name == "list")
        mode = collect::CollectionMode::List;
    else if (name == "shop")
        mode = collect::CollectionMode::Shop;
    else
        return false;
    return true;
}

} // namespace

int RunCollectCommand(const std::vector<std::string>& args) {
    CliArguments arguments;
    std::string error;
    if (!arguments.parse(args, {"mode", "address", "list", "options"}, error)) {
        std::fprintf(stderr, "%s\n%s", error.c_str(), kCollectUsage);
        return 2;
    }
    const std::optional<std::string> modeName = arguments.get("mode");
    const std::optional<std::string> address = arguments.get("address");
    const std::optional<std::string> listPath = arguments.get("list");
    collect::CollectionMode mode = collect::CollectionMode::None;
    if (!modeName || !address || !listPath || !ReadMode(*modeName, mode)) {
        std::fputs(kCollectUsage, stderr);
        return 2;
    }
    const std::string iniPath =
        arguments.get("options").value_or(app::CurrentFilePlaces().optionsPath);

    collect::ProductList list;
    std::error_code ignored;
    if (std::filesystem::exists(platform::PathOfUtf8(*listPath), ignored)) {
        const collect::ListFileOutcome imported = collect::ImportListFile(list, *listPath);
        if (!imported.done) {
            PrintMessage(imported.message);
            return 3;
        }
    }

    StdoutLog log;
    const rules::LoadedRules rules = rules::LoadRules(iniPath);
    if (!rules.notice.empty())
        log.log(rules.notice);
    collect::NetPageSource pages;
    collect::Collector collector(list, {log, pages}, settings::LoadServerSettings(iniPath));
    collector.setSkipDuplicates(rules.rules.skipDuplicates);
    const std::size_t rowsBefore = list.count();
    collector.addToList(mode, text::Utf8ToGbk(*address));

    // The collector only appends, so the new rows are the ones after the rows of the file.
    const std::vector<collect::ProductListRow>& rows = list.rows();
    const std::vector<collect::ProductListRow> added(
        rows.begin() + static_cast<std::ptrdiff_t>(std::min(rowsBefore, rows.size())), rows.end());
    const collect::ListFileOutcome written = collect::AppendToListFile(*listPath, added);
    if (!written.done && !written.message.empty()) {
        PrintMessage(written.message);
        return 4;
    }
    return 0;
}

} // namespace cli
