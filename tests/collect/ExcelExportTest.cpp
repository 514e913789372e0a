// The Excel export read back with an independent reader (openpyxl): the header, every cell's
// text and text format, the row order, texts that a spreadsheet would take for numbers or
// formulas, control characters, replacing an earlier file, and the failures that must leave the
// earlier file as it was.

#include "collect/ExcelExport.h"

#include "support/TempDir.h"
#include "support/WorkbookReader.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace collect {
namespace {

using namespace text::literals;
using testing_support::ReadFileBytes;
using testing_support::ReadWorkbook;
using testing_support::TempDir;
using testing_support::WorkbookContent;
using testing_support::WriteFileBytes;
namespace fs = std::filesystem;

// The header as the reader returns it, in UTF-8, compared to row 0 of every export.
const std::vector<std::string> kHeader = {"宝贝名称", "宝贝价格", "宝贝地址", "id"};

// Puts the rows into a new list through replaceRows, in the order given.
ProductList ListOf(std::vector<ProductListRow> rows) {
    ProductList list;
    list.replaceRows(std::move(rows));
    return list;
}

// A row whose every field names itself, so a field in the wrong column shows at once.
ProductListRow NamedRow(int n) {
    const std::string number = std::to_string(n);
    // The list holds GBK text, so the Chinese parts are GBK bytes followed by the ASCII number.
    return {"名称"_gbk + number, "价格"_gbk + number, "地址"_gbk + number, "id" + number};
}

// NamedRow(n) as the reader should return it: the same fields in UTF-8.
std::vector<std::string> NamedRowTexts(int n) {
    const std::string number = std::to_string(n);
    return {"名称" + number, "价格" + number, "地址" + number, "id" + number};
}

// Every cell of the sheet is formatted as text, and holds text (or nothing).
void ExpectEveryCellText(const WorkbookContent& book) {
    // A format of "@" is the text number format. A cell of type "n" passes only when it is empty,
    // so any text stored as a number fails here.
    for (std::size_t row = 0; row < book.cells.size(); ++row)
        for (std::size_t column = 0; column < book.cells[row].size(); ++column) {
            const testing_support::WorkbookCell& cell = book.cells[row][column];
            EXPECT_EQ(cell.format, "@") << "row " << row + 1 << " column " << column + 1;
            EXPECT_TRUE(cell.type == "s" || (cell.type == "n" && cell.text.empty()))
                << "row " << row + 1 << " column " << column + 1 << " type " << cell.type;
        }
}

// Sorted so the comparison does not depend on the order the directory is walked in.
std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The rows go in as 3, 1, 2 and must come back in that order, under the header; a successful
// export leaves the message empty.
TEST(ExcelExportTest, HeaderThenEveryRowInListOrderAllAsText) {
    TempDir dir;
    const std::string path = dir.file("temp.xls");
    const ExcelExportOutcome outcome =
        ExportExcelWorkbook(ListOf({NamedRow(3), NamedRow(1), NamedRow(2)}), path);
    EXPECT_TRUE(outcome.done);
    EXPECT_EQ(outcome.message, "");

    const WorkbookContent book = ReadWorkbook(path);
    ASSERT_TRUE(book.read) << book.error;
    EXPECT_EQ(book.sheets, 1);
    EXPECT_EQ(book.rows, 4);
    EXPECT_EQ(book.columns, 4);
    EXPECT_EQ(book.rowTexts(0), kHeader);
    EXPECT_EQ(book.rowTexts(1), NamedRowTexts(3));
    EXPECT_EQ(book.rowTexts(2), NamedRowTexts(1));
    EXPECT_EQ(book.rowTexts(3), NamedRowTexts(2));
    ExpectEveryCellText(book);
}

TEST(ExcelExportTest, CellTextsReadBackExactly) {
    struct Case {
        const char* what;
        std::string gbk;  // the list's text
        std::string utf8; // what the spreadsheet shows
    };
    // For pure ASCII the GBK and UTF-8 bytes are the same, so only the Chinese case needs two
    // different spellings.
    const std::vector<Case> cases = {
        {"a leading zero", "0123", "0123"},
        {"a price", "12.50", "12.50"},
        {"a number with an exponent", "1e5", "1e5"},
        {"spaces around", "  7 ", "  7 "},
        {"a leading equals sign", "=1+1", "=1+1"},
        {"a formula with a function", "=HYPERLINK(\"http://x/\",\"y\")",
         "=HYPERLINK(\"http://x/\",\"y\")"},
        {"leading plus, minus and at", "+1-2@x", "+1-2@x"},
        {"Chinese text", "连衣裙 夏季新款"_gbk, "连衣裙 夏季新款"},
        {"characters GBK lacked are question marks already", "?ok?", "?ok?"},
        {"a control character", "a\x01z", "a\x01z"},
        {"tab, line feed and carriage return", "a\tb\r\nc", "a\tb\r\nc"},
        {"a zero byte", std::string("a\0z", 3), std::string("a\0z", 3)},
        {"the last C0 character and DEL", "\x1f\x7f", "\x1f\x7f"},
        {"text that reads like the format's escape", "_x0041_", "_x0041_"},
        {"the escape of an underscore as text", "_x005F_x0041_", "_x005F_x0041_"},
        {"lower-case escape-like text", "a_x00e9_b", "a_x00e9_b"},
        {"not escape-like", "_x12_ _xZZZZ_ _x0041", "_x12_ _xZZZZ_ _x0041"},
        {"a backslash", "a\\b", "a\\b"},
        {"an empty text", "", ""},
    };
    std::vector<ProductListRow> rows;
    for (const Case& c : cases)
        rows.push_back({c.gbk, "p", "a", c.gbk});
    TempDir dir;
    const std::string path = dir.file("temp.xls");
    ASSERT_TRUE(ExportExcelWorkbook(ListOf(rows), path).done);

    const WorkbookContent book = ReadWorkbook(path);
    ASSERT_TRUE(book.read) << book.error;
    // One header row plus one row for each case.
    ASSERT_EQ(book.cells.size(), cases.size() + 1);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::vector<std::string> texts = book.rowTexts(i + 1);
        ASSERT_EQ(texts.size(), 4u) << cases[i].what;
        EXPECT_EQ(texts[0], cases[i].utf8) << cases[i].what;
        EXPECT_EQ(texts[3], cases[i].utf8) << cases[i].what;
    }
    ExpectEveryCellText(book);
}

// Long texts are compared by length and a repeated piece, so a failure stays readable.
std::string Repeated(const std::string& piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// 宝 is two bytes in GBK and three in UTF-8, yet it is cut at 32767, the same as "a". The limit
// counts characters, not bytes, so the reader returns 32767 × 3 = 98301 bytes.
TEST(ExcelExportTest, LongTextIsCutToWhatACellHolds) {
    TempDir dir;
    const std::string path = dir.file("temp.xls");
    ASSERT_TRUE(ExportExcelWorkbook(
                    ListOf({{Repeated("a", 40000), "", "", Repeated("宝"_gbk, 40000)}}), path)
                    .done);

    const WorkbookContent book = ReadWorkbook(path);
    ASSERT_TRUE(book.read) << book.error;
    const std::vector<std::string> texts = book.rowTexts(1);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0].size(), 32767u);
    EXPECT_TRUE(texts[0] == Repeated("a", 32767));
    EXPECT_EQ(texts[3].size(), 32767u * 3);
    EXPECT_TRUE(texts[3] == Repeated("宝", 32767));
}

// Worked: 32754 + 13 = 32767 fits whole. With 32755 only 12 are left, so the final underscore is
// lost. At 32760 just the seven-character escape fits. At 32761 six remain, so the escape is not
// split and nothing follows the "a"s.
TEST(ExcelExportTest, EscapesCountTowardsTheCellLimit) {
    // An escaped underscore takes seven characters of the 32767; what does not fit is cut.
    struct Case {
        std::size_t leading; // "a"s before "_x0041_"
        std::string end;     // what is written after them
    };
    const std::vector<Case> cases = {
        {32754, "_x005F_x0041_"},
        {32755, "_x005F_x0041"},
        {32760, "_x005F_"},
        {32761, ""},
    };
    for (const Case& c : cases) {
        // ExcelCellText is called directly, without a workbook, so the cut can be checked on the
        // written text.
        const std::string written = ExcelCellText(Repeated("a", c.leading) + "_x0041_");
        EXPECT_LE(written.size(), 32767u) << c.leading;
        EXPECT_TRUE(written == Repeated("a", c.leading) + c.end)
            << c.leading << ": ends in " << written.substr(c.leading);
    }
}

TEST(ExcelExportTest, EmptyListGivesTheHeaderOnly) {
    TempDir dir;
    const std::string path = dir.file("temp.xls");
    // A default-built list has no rows, so only the header is written.
    ASSERT_TRUE(ExportExcelWorkbook(ProductList(), path).done);
    const WorkbookContent book = ReadWorkbook(path);
    ASSERT_TRUE(book.read) << book.error;
    EXPECT_EQ(book.rows, 1);
    ASSERT_EQ(book.cells.size(), 1u);
    EXPECT_EQ(book.rowTexts(0), kHeader);
    ExpectEveryCellText(book);
}

// ASSERT_EQ in the loop stops at the first row that differs, rather than reporting thousands of
// rows.
TEST(ExcelExportTest, TenThousandRows) {
    std::vector<ProductListRow> rows;
    for (int n = 1; n <= 10000; ++n)
        rows.push_back(NamedRow(n));
    TempDir dir;
    const std::string path = dir.file("temp.xls");
    ASSERT_TRUE(ExportExcelWorkbook(ListOf(rows), path).done);
    const WorkbookContent book = ReadWorkbook(path);
    ASSERT_TRUE(book.read) << book.error;
    ASSERT_EQ(book.cells.size(), 10001u);
    for (int n = 1; n <= 10000; ++n)
        ASSERT_EQ(book.rowTexts(n), NamedRowTexts(n));
}

// The stream opened before the second export must still read the first file's full bytes. That
// holds only if the second export does not truncate or rewrite the existing file in place.
TEST(ExcelExportTest, SecondExportReplacesTheFirstEvenWhileItIsOpen) {
    TempDir dir;
    const std::string path = dir.file("temp.xls");
    ASSERT_TRUE(ExportExcelWorkbook(ListOf({NamedRow(1), NamedRow(2), NamedRow(3)}), path).done);
    const std::string first = ReadFileBytes(path);
    // Another program (a spreadsheet showing the first export) keeps the file open.
    std::ifstream openElsewhere(path, std::ios::binary);
    ASSERT_TRUE(openElsewhere);

    ASSERT_TRUE(ExportExcelWorkbook(ListOf({NamedRow(7)}), path).done);
    const WorkbookContent book = ReadWorkbook(path);
    ASSERT_TRUE(book.read) << book.error;
    ASSERT_EQ(book.cells.size(), 2u);
    EXPECT_EQ(book.rowTexts(1), NamedRowTexts(7));
    // The other program still reads the whole first file.
    const std::string seen((std::istreambuf_iterator<char>(openElsewhere)), {});
    EXPECT_TRUE(seen == first);
    // No temporary file is left beside it, and the file has a new file's usual permissions.
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"temp.xls"});
    // umask can only be read by setting it. The old mask comes back and is set again at once; for
    // example, a mask of 022 gives an expected mode of 0644.
    const mode_t mask = umask(022);
    umask(mask);
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
}

// On its first call the pump clears the list and appends row 9, yet the file must hold rows 1 to
// 3. The rows in use when the export began are the ones written.
TEST(ExcelExportTest, PumpRunsOncePerRowAndLaterListChangesDoNotReachTheExport) {
    // The window runs while the export goes on: the user clears the list and adds a row.
    class ChangingPump : public net::EventPump {
    public:
        explicit ChangingPump(ProductList& list) : list_(list) {}
        void processPendingEvents() override {
            if (++calls == 1) {
                list_.clear();
                list_.append(NamedRow(9));
            }
        }
        void waitFor(std::chrono::milliseconds) override {}
        int calls = 0;

    private:
        ProductList& list_;
    };
    ProductList list = ListOf({NamedRow(1), NamedRow(2), NamedRow(3)});
    ChangingPump pump(list);
    TempDir dir;
    const std::string path = dir.file("temp.xls");
    ASSERT_TRUE(ExportExcelWorkbook(list, path, &pump).done);
    // Three rows give three calls to processPendingEvents.
    EXPECT_EQ(pump.calls, 3);

    const WorkbookContent book = ReadWorkbook(path);
    ASSERT_TRUE(book.read) << book.error;
    ASSERT_EQ(book.cells.size(), 4u);
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(book.rowTexts(n), NamedRowTexts(n));
}

// The failure message ends with the target path, as given.
std::string FailureMessage(const std::string& path) {
    return "Excel表格文件写入失败，请检查目录是否可写、磁盘空间是否足够："_gbk + path;
}

// Each prepare function sets up a place that cannot be written and returns the target path; only
// the locked case holds an earlier file to keep.
TEST(ExcelExportTest, UnwritablePlacesAreReportedAndLeaveTheEarlierFile) {
    struct Case {
        const char* what;
        std::function<std::string(const TempDir&)> prepare; // gives the target path
    };
    const std::vector<Case> cases = {
        {"the folder is a regular file",
         [](const TempDir& dir) {
             WriteFileBytes(dir.file("folder"), "not a folder");
             return dir.file("folder") + "/temp.xls";
         }},
        {"the folder does not exist",
         [](const TempDir& dir) { return dir.file("missing/temp.xls"); }},
        {"the target is a folder",
         [](const TempDir& dir) {
             fs::create_directory(dir.file("temp.xls"));
             return dir.file("temp.xls");
         }},
        {"a folder without write permission (not for root, who ignores it)",
         [](const TempDir& dir) {
             const std::string folder = dir.file("locked");
             fs::create_directory(folder);
             WriteFileBytes(folder + "/temp.xls", "earlier export");
             chmod(folder.c_str(), 0555);
             return folder + "/temp.xls";
         }},
    };
    for (const Case& c : cases) {
        // The permission case is skipped when running as root, found by the word "root" in its
        // description.
        if (geteuid() == 0 && std::string(c.what).find("root") != std::string::npos)
            continue;
        TempDir dir;
        const std::string path = c.prepare(dir);
        const fs::path folder = fs::path(path).parent_path();
        const bool folderExists = fs::is_directory(folder);
        const std::vector<std::string> before =
            folderExists ? FilesIn(folder) : std::vector<std::string>{};
        // Whatever the path held before is captured, so it can be compared after the failed
        // export.
        const std::string earlier = ReadFileBytes(path);

        const ExcelExportOutcome outcome = ExportExcelWorkbook(ListOf({NamedRow(1)}), path);
        EXPECT_FALSE(outcome.done) << c.what;
        EXPECT_EQ(outcome.message, FailureMessage(path)) << c.what;
        EXPECT_EQ(outcome.title, "信息："_gbk) << c.what;
        EXPECT_TRUE(ReadFileBytes(path) == earlier) << c.what;
        if (folderExists) {
            EXPECT_EQ(FilesIn(folder), before) << c.what;
        }
        // Gives the locked folder its write permission back, so it and its file can be removed
        // afterwards; chmod on a folder missing in the other cases has no effect on the test.
        chmod(folder.c_str(), 0755);
    }
}

// Runs the export in a child process whose files may not grow past `limitBytes`, as on a full
// disk; the child's exit status is 0 when the export reported success.
int ExportWithFileSizeLimit(const ProductList& list, const std::string& path, rlim_t limitBytes) {
    // fork gives the child a copy of the list, so the export runs there under the limit while the
    // test process stays unlimited.
    const pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN); // a write past the limit fails instead of ending the process
        const rlimit limit{limitBytes, limitBytes};
        // RLIMIT_FSIZE caps the size of any file the child writes, including temporary ones.
        setrlimit(RLIMIT_FSIZE, &limit);
        // _exit ends the child without running exit handlers or destructors belonging to the test
        // process.
        _exit(ExportExcelWorkbook(list, path).done ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal gives -1, which the test treats as neither success nor reported
    // failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// 3000 rows make the workbook well larger than the 4096-byte limit of the first case.
TEST(ExcelExportTest, FullDiskIsReportedAndLeavesTheEarlierFile) {
    std::vector<ProductListRow> rows;
    for (int n = 1; n <= 3000; ++n)
        rows.push_back(NamedRow(n));
    const ProductList list = ListOf(rows);
    TempDir dir;
    const std::string path = dir.file("temp.xls");
    ASSERT_TRUE(ExportExcelWorkbook(list, path).done);
    // The size of a real export sets the second limit, just above what the workbook needs; then
    // the file is overwritten with marker text to check it survives.
    const std::uintmax_t workbookSize = fs::file_size(path);
    WriteFileBytes(path, "earlier export");

    struct Case {
        const char* what;
        rlim_t limit;
    };
    const std::vector<Case> cases = {
        {"the workbook itself does not fit", 4096},
        // The workbook would fit, but the library's own temporary parts are larger and are cut
        // short, which the library does not notice.
        {"only the library's temporary parts do not fit", workbookSize + 4096},
    };
    for (const Case& c : cases) {
        // An exit status of 1 means the export itself reported failure rather than being killed.
        EXPECT_EQ(ExportWithFileSizeLimit(list, path, c.limit), 1) << c.what;
        EXPECT_TRUE(ReadFileBytes(path) == "earlier export") << c.what;
        // A failed export may leave no temporary file beside the target.
        EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"temp.xls"}) << c.what;
    }
}

} // namespace
} // namespace collect
