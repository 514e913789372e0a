/*
 * These tests pin down the list file format and its round trip through a ProductList. A row is
 * written as name||offerId||price||address and ends in CR LF. Appending keeps every existing byte
 * of the file. Parsing keeps only lines that split into exactly four parts. Export and import
 * report through a ListFileOutcome whose done flag, GBK message and title are checked against the
 * exact text the user sees. TempDir and the read/write helpers give each file test its own
 * directory.
 */
#include "collect/ListFile.h"

#include "support/TempDir.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>

namespace collect {

// Compares all four fields, so EXPECT_EQ can compare single rows and whole row vectors, as the
// parse and import tests do.
bool operator==(const ProductListRow& a, const ProductListRow& b) {
    return a.name == b.name && a.price == b.price && a.address == b.address &&
           a.offerId == b.offerId;
}

// gtest calls this to print a row when a check fails. The name is turned from GBK into UTF-8 so
// Chinese names stay readable; the other fields are printed as bytes.
void PrintTo(const ProductListRow& row, std::ostream* out) {
    *out << "{" << text::GbkToUtf8(row.name) << " | " << row.price << " | " << row.address << " | "
         << row.offerId << "}";
}

namespace {

using namespace text::literals;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

// The struct holds name, price, address, offerId, but the file holds name, offerId, price,
// address. For example, {"连衣裙", "12.50", ".../123.html", "123"} becomes
// "连衣裙||123||12.50||.../123.html" followed by CR LF.
TEST(ListFileTest, WritesFieldsInFileOrderWithCrLfAfterEveryLine) {
    struct Case {
        const char* what;
        std::vector<ProductListRow> rows;
        std::string bytes;
    };
    // Leading spaces are removed only at the very start of the file, including the full-width
    // space in the GBK case. The second row's "  second" keeps its spaces. An empty first name
    // leaves the price's leading space alone. Fields are never escaped.
    const std::vector<Case> cases = {
        {"no rows", {}, ""},
        {"a collected row",
         {{"连衣裙"_gbk, "12.50", "http://detail.1688.com/offer/123.html", "123"}},
         "连衣裙||123||12.50||http://detail.1688.com/offer/123.html\r\n"_gbk},
        {"a single product has no price",
         {{"n", "", "http://a/offer/7.html", "7"}},
         "n||7||||http://a/offer/7.html\r\n"},
        {"an empty address ends the line in the separator", {{"n", "1", "", "7"}}, "n||7||1||\r\n"},
        {"spaces at the very start of the file only",
         {{"  　 first"_gbk, "", "a", "1"}, {"  second", "", "b", "2"}},
         "first||1||||a\r\n  second||2||||b\r\n"},
        {"an empty first name: the spaces of the next field are not the start",
         {{"", " p", "a", "1"}},
         "||1|| p||a\r\n"},
        {"a field with the separator is written as it is",
         {{"a||b", "", "x", "1"}},
         "a||b||1||||x\r\n"},
    };
    // The case's description is streamed into each failure so the failing case can be told apart.
    for (const Case& c : cases)
        EXPECT_EQ(ListFileBytes(c.rows), c.bytes) << c.what;
}

// `lines` is the rows' text when the file already has content, so "  new" keeps its spaces. On an
// empty file they are trimmed, matching a fresh export.
TEST(ListFileTest, AppendingKeepsEveryByteOfTheFile) {
    const std::vector<ProductListRow> rows = {{"  new", "1", "a", "7"}, {"n2", "", "b", "8"}};
    const std::string lines = "  new||7||1||a\r\nn2||8||||b\r\n";
    struct Case {
        const char* what;
        std::string file, expected;
    };
    // The existing bytes are never rewritten: blank lines, notes, LF-only endings and a stray lead
    // byte stay. Only an unterminated last line gets completed, a lone CR gets just the LF, and a
    // missing end gets the full CR LF.
    const std::vector<Case> cases = {
        {"an empty file is written as the export writes it", "", "new||7||1||a\r\nn2||8||||b\r\n"},
        {"notes, rows without address and blank lines stay",
         "备注：旧的列表\r\nold||1||2||\r\n\r\nx||2||||y\r\n"_gbk,
         "备注：旧的列表\r\nold||1||2||\r\n\r\nx||2||||y\r\n"_gbk + lines},
        {"a last line without its end gets CR LF", "x||2||||y", "x||2||||y\r\n" + lines},
        {"a file of spaces is no empty file", "  ", "  \r\n" + lines},
        {"LF line ends stay", "a\nb\n", "a\nb\n" + lines},
        {"a lone CR at the end gets its LF", "a\r", "a\r\n" + lines},
        {"a stray lead byte at the end stays as it is", "a\x81", "a\x81\r\n" + lines},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppendListFileRows(c.file, rows), c.expected) << c.what;
    // Even with nothing to add, an unterminated last line is still completed with CR LF.
    EXPECT_EQ(AppendListFileRows("a", {}), "a\r\n");
}

// Covers writing through the file system. No rows means no write and no file created. A missing
// file is treated as empty. A directory, or a path whose parent is missing, fails with the export
// failure message.
TEST(ListFileTest, AppendToTheFile) {
    TempDir dir;
    const std::vector<ProductListRow> rows = {{"n", "", "a", "1"}};
    const std::string path = dir.file("list.txt");
    EXPECT_FALSE(AppendToListFile(path, {}).done);
    EXPECT_FALSE(std::filesystem::exists(path)) << "nothing to add: no file";

    EXPECT_TRUE(AppendToListFile(path, rows).done) << "a missing file starts empty";
    EXPECT_EQ(ReadFileBytes(path), "n||1||||a\r\n");
    WriteFileBytes(path, "note");
    EXPECT_TRUE(AppendToListFile(path, rows).done);
    EXPECT_EQ(ReadFileBytes(path), "note\r\nn||1||||a\r\n");

    for (const std::string& bad : {dir.path().string(), dir.file("missing/list.txt")}) {
        const ListFileOutcome outcome = AppendToListFile(bad, rows);
        EXPECT_FALSE(outcome.done) << bad;
        EXPECT_EQ(outcome.message, "宝贝列表导出失败，请检查保存路径是否正确！"_gbk) << bad;
    }
}

// Checks ParseListFile's rule that a line yields a row only if splitting it on "||" gives exactly
// four parts, after one trailing empty part is dropped. CR stays in a field unless it directly
// precedes LF, and bytes that are not GBK pass through unchanged.
TEST(ListFileTest, ReadsLinesOfExactlyFourParts) {
    // Not GBK: kept as it is. (A lead byte right before "||" would pair with the first "|", as
    // in 亅, whose second byte is "|".)
    const std::string bad = "\x80\xFF\x81 x";
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<ProductListRow> rows;
    };
    // Worked splits: "n||7||1||x||" gives n, 7, 1, x and an empty part, which is dropped, leaving
    // four parts and a row. "n||7||1||" gives n, 7, 1 and an empty part, leaving three parts, so
    // no row. In the 亅 case the trailing "|" byte of 亅 must not start a separator.
    const std::vector<Case> cases = {
        {"CR LF lines",
         "a||1||p||x\r\nb||2||q||y\r\n",
         {{"a", "p", "x", "1"}, {"b", "q", "y", "2"}}},
        {"LF alone ends a line too",
         "a||1||p||x\nb||2||q||y\n",
         {{"a", "p", "x", "1"}, {"b", "q", "y", "2"}}},
        {"no final line end",
         "a||1||p||x\r\nb||2||q||y",
         {{"a", "p", "x", "1"}, {"b", "q", "y", "2"}}},
        {"a CR not before LF stays in the field", "a||1||p||x\r", {{"a", "p", "x\r", "1"}}},
        {"an empty price", "n||7||||addr\r\n", {{"n", "", "addr", "7"}}},
        {"empty parts between separators count", "||||||addr\r\n", {{"", "", "addr", ""}}},
        {"an empty address gives three parts", "n||7||1||\r\n", {}},
        {"an empty part after the last separator is dropped",
         "n||7||1||x||\r\n",
         {{"n", "1", "x", "7"}}},
        {"only one empty part is dropped", "n||7||1||x||||\r\n", {}},
        {"too few parts", "n||7||1\r\n", {}},
        {"a field with the separator gives five parts", "a||b||1||||x\r\n", {}},
        {"empty lines", "\r\n\n\r\n", {}},
        {"nothing", "", {}},
        {"a line without separators", "just text\r\n", {}},
        {"spaces are kept", " a ||1 || p|| x\r\n", {{" a ", " p", " x", "1 "}}},
        {"bytes that are not GBK",
         bad + "||1||" + bad + "||" + bad + "\r\n",
         {{bad, bad, bad, "1"}}},
        {"a double-byte character whose second byte is \"|\"",
         "亅||1||p||亅\r\n"_gbk,
         {{"亅"_gbk, "p", "亅"_gbk, "1"}}},
        {"good and bad lines mixed",
         "x\r\na||1||p||x\r\nb||2\r\nc||3||r||z",
         {{"a", "p", "x", "1"}, {"c", "r", "z", "3"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseListFile(c.bytes), c.rows) << c.what;
}

// The rows include a GBK name, a row with no price, a duplicate row and padded spaces in a later
// row. The test checks that export bytes, imported rows and a second export all agree exactly.
TEST(ListFileTest, ExportThenImportGivesTheSameRowsAndTheSameFile) {
    TempDir dir;
    const std::string path = dir.file("list.txt");
    ProductList list;
    list.append(
        {"女装 连衣裙 2013新款"_gbk, "12.50", "http://detail.1688.com/offer/11.html", "11"});
    list.append({"单品"_gbk, "", "http://detail.1688.com/offer/22.html", "22"});
    list.append({"亅"_gbk, "￥3"_gbk, "http://item.taobao.com/item.htm?id=33", "33"});
    list.append({"单品"_gbk, "", "http://detail.1688.com/offer/22.html", "22"});
    list.append({"  inner spaces  ", "", "x", "44"});

    // Success is reported with an information title, while the import below uses a different
    // title.
    const ListFileOutcome exported = ExportListFile(list, path);
    EXPECT_TRUE(exported.done);
    EXPECT_EQ(exported.message, "宝贝列表已经成功导出！"_gbk);
    EXPECT_EQ(exported.title, "信息："_gbk);
    const std::string file = ReadFileBytes(path);
    EXPECT_EQ(file, "女装 连衣裙 2013新款||11||12.50||http://detail.1688.com/offer/11.html\r\n"
                    "单品||22||||http://detail.1688.com/offer/22.html\r\n"
                    "亅||33||￥3||http://item.taobao.com/item.htm?id=33\r\n"
                    "单品||22||||http://detail.1688.com/offer/22.html\r\n"
                    "  inner spaces  ||44||||x\r\n"_gbk);

    ProductList imported;
    // This row must disappear: import replaces the list's rows instead of adding to them.
    imported.append({"old row", "", "", ""});
    const ListFileOutcome read = ImportListFile(imported, path);
    EXPECT_TRUE(read.done);
    EXPECT_EQ(read.message, "已经成功导入宝贝列表！"_gbk);
    EXPECT_EQ(read.title, "温馨提示："_gbk);
    EXPECT_EQ(imported.rows(), list.rows());

    const std::string again = dir.file("again.txt");
    // A second export of the imported list must match the first file byte for byte, so parsing
    // loses nothing that writing put in.
    ASSERT_TRUE(ExportListFile(imported, again).done);
    EXPECT_EQ(ReadFileBytes(again), file);
}

// An empty list is not an error but a no-op: done is false, there is no message and no file is
// created.
TEST(ListFileTest, ExportOfAnEmptyListDoesNothing) {
    TempDir dir;
    const ListFileOutcome outcome = ExportListFile(ProductList{}, dir.file("list.txt"));
    EXPECT_FALSE(outcome.done);
    EXPECT_EQ(outcome.message, "");
    EXPECT_FALSE(std::filesystem::exists(dir.file("list.txt")));
}

// Both a missing parent directory and a path that is itself a directory fail the same way.
TEST(ListFileTest, ExportThatCannotWriteSaysSo) {
    TempDir dir;
    ProductList list;
    list.append({"n", "", "a", "1"});
    for (const std::string& path : {dir.file("missing/list.txt"), dir.path().string()}) {
        const ListFileOutcome outcome = ExportListFile(list, path);
        EXPECT_FALSE(outcome.done) << path;
        EXPECT_EQ(outcome.message, "宝贝列表导出失败，请检查保存路径是否正确！"_gbk) << path;
    }
}

// When the file cannot be read, neither the rows nor the selection of row 0 may change.
TEST(ListFileTest, ImportThatCannotReadLeavesTheListAlone) {
    TempDir dir;
    for (const std::string& path : {dir.file("missing.txt"), dir.path().string()}) {
        ProductList list;
        list.append({"kept", "", "a", "1"});
        list.select(0);
        const ListFileOutcome outcome = ImportListFile(list, path);
        EXPECT_FALSE(outcome.done) << path;
        EXPECT_EQ(outcome.message, "宝贝列表文件读取失败，列表没有改变！"_gbk) << path;
        ASSERT_EQ(list.count(), 1u) << path;
        EXPECT_EQ(list.cell(0, 0), "kept");
        EXPECT_TRUE(list.isSelected(0));
    }
}

// A readable file with no four-part lines still counts as a successful import and leaves the list
// empty.
TEST(ListFileTest, ImportOfAFileWithoutUsableLinesEmptiesTheList) {
    TempDir dir;
    const std::string path = dir.file("list.txt");
    WriteFileBytes(path, "nothing usable\r\n");
    ProductList list;
    list.append({"old", "", "a", "1"});
    const ListFileOutcome outcome = ImportListFile(list, path);
    EXPECT_TRUE(outcome.done);
    EXPECT_EQ(outcome.message, "已经成功导入宝贝列表！"_gbk);
    EXPECT_EQ(list.count(), 0u);
}

} // namespace
} // namespace collect
