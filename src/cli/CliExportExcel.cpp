// tallowmere-cli export-excel: the product list of a list file as a workbook, the same sheet the
// windowed program writes to temp.xls.
//
// Exit status: 0 the workbook was written; 2 bad arguments; 3 the list file cannot be read;
// 4 the workbook could not be written (an earlier file at FILE is left as it was).

#include "cli/CliArguments.h"
#include "cli/CliCommands.h"
#include "collect/ExcelExport.h"
#include "collect/ListFile.h"
#include "text/Gbk.h"

#include <cstdio>

namespace cli {
namespace {

constexpr const char* kExportExcelUsage =
    "Usage: tallowmere-cli export-excel --list LIST --out FILE\n";

} // namespace

int RunExportExcelCommand(const std::vector<std::string>& args) {
    CliArguments arguments;
    std::string error;
    if (!arguments.parse(args, {"list", "out"}, error)) {
        std::fprintf(stderr, "%s\n%s", error.c_str(), kExportExcelUsage);
        return 2;
    }
    const std::optional<std::string> listPath = arguments.get("list");
    const std::optional<std::string> outPath = arguments.get("out");
    if (!listPath || !outPath || outPath->empty()) {
        std::fputs(kExportExcelUsage, stderr);
        return 2;
    }

    collect::ProductList list;
    const collect::ListFileOutcome imported = collect::ImportListFile(list, *listPath);
    if (!imported.done) {
        std::fprintf(stderr, "cannot read the list file %s\n", listPath->c_str());
        return 3;
    }
    const collect::ExcelExportOutcome exported = collect::ExportExcelWorkbook(list, *outPath);
    if (!exported.done) {
        std::fprintf(stderr, "%s\n", text::GbkToUtf8(exported.message).c_str());
        return 4;
    }
    return 0;
}

} // namespace cli
