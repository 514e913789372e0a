// End-to-end: tallowmere-cli export-excel writes the list file's products as a workbook, read
// back with an independent reader; bad arguments, an unreadable list and an unwritable target
// give their exit status and leave an earlier workbook as it was.

#include "support/Process.h"
#include "support/TempDir.h"
#include "support/WorkbookReader.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>

#include <filesystem>

using testing_support::ReadFileBytes;
using testing_support::RunProcess;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

using namespace text::literals;

// Every run of the program in this file goes through here, with 30 as RunProcess's third argument
// instead of a ProcessOptions.
testing_support::ProcessResult Cli(const std::vector<std::string>& args) {
    return RunProcess(TALLOWMERE_CLI, args, 30);
}

TEST(ExcelCliTest, WritesTheListFileAsAWorkbook) {
    TempDir dir;
    const std::string list = dir.file("list.txt");
    // Each list line holds four fields split by "||" (name, id, price, address), written as GBK
    // bytes. The workbook reorders them, so "连衣裙||0123||12.50||…" comes back as {"连衣裙", "12.50",
    // address, "0123"}, with the id's leading zero kept.
    WriteFileBytes(list, "连衣裙||0123||12.50||http://detail.1688.com/offer/0123.html\r\n"
                         "=SUM(A1)||7||||http://a/offer/7.html\r\n"_gbk);
    const std::string out = dir.file("list.xls");
    const auto result = Cli({"export-excel", "--list", list, "--out", out});
    EXPECT_EQ(result.exitCode, 0) << result.err;

    const testing_support::WorkbookContent book = testing_support::ReadWorkbook(out);
    ASSERT_TRUE(book.read) << book.error;
    // One heading row plus the two products gives 3 rows.
    ASSERT_EQ(book.cells.size(), 3u);
    EXPECT_EQ(book.rowTexts(0),
              (std::vector<std::string>{"宝贝名称", "宝贝价格", "宝贝地址", "id"}));
    EXPECT_EQ(book.rowTexts(1),
              (std::vector<std::string>{"连衣裙", "12.50", "http://detail.1688.com/offer/0123.html",
                                        "0123"}));
    // A name starting with "=" reads back as its own text, and the empty price field becomes an
    // empty cell.
    EXPECT_EQ(book.rowTexts(2),
              (std::vector<std::string>{"=SUM(A1)", "", "http://a/offer/7.html", "7"}));
    // The "=SUM(A1)" cell must be of type "s", a text cell, so the name is stored as text and not
    // as a formula.
    EXPECT_EQ(book.cells[2][0].type, "s");
}

TEST(ExcelCliTest, ExitStatusOfEveryFailure) {
    TempDir dir;
    const std::string list = dir.file("list.txt");
    WriteFileBytes(list, "n||1||p||a\r\n");
    // Several cases point --out at this file; whatever fails, it must still hold exactly these
    // bytes afterwards.
    const std::string earlier = dir.file("earlier.xls");
    WriteFileBytes(earlier, "earlier export");
    WriteFileBytes(dir.file("file"), "not a folder");
    std::filesystem::create_directory(dir.file("folder"));
    // The parent of this path is a regular file, so no folder can be made there.
    const std::string badPlace = dir.file("file") + "/out.xls";

    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        std::string err; // a part of standard error
    };
    // Argument errors give status 2, a list that cannot be read gives 3, and a target that cannot
    // be written gives 4.
    const std::vector<Case> cases = {
        {"no arguments", {}, 2, "Usage"},
        {"no --out", {"--list", list}, 2, "Usage"},
        {"an empty --out", {"--list", list, "--out", ""}, 2, "Usage"},
        {"an unknown argument", {"--list", list, "--out", earlier, "--sheet", "x"}, 2, "--sheet"},
        {"a value missing", {"--list", list, "--out"}, 2, "missing value"},
        {"the list file does not exist",
         {"--list", dir.file("missing.txt"), "--out", earlier},
         3,
         "missing.txt"},
        {"the list file is a folder",
         {"--list", dir.file("folder"), "--out", earlier},
         3,
         "folder"},
        {"the target's folder is a file",
         {"--list", list, "--out", badPlace},
         4,
         text::GbkToUtf8("Excel表格文件写入失败"_gbk)},
        {"the target is a folder", {"--list", list, "--out", dir.file("folder")}, 4, "folder"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"export-excel"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto result = Cli(args);
        EXPECT_EQ(result.exitCode, c.status) << c.what << "\n" << result.err;
        EXPECT_NE(result.err.find(c.err), std::string::npos) << c.what << "\n" << result.err;
        EXPECT_TRUE(ReadFileBytes(earlier) == "earlier export") << c.what;
    }
}

} // namespace
