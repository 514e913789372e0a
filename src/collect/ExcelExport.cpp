/*
 * Writes the product list as an xlsx workbook through libxlsxwriter. ExportExcelWorkbook copies
 * the rows and refuses a list longer than a sheet. It hands WriteWorkbook to the
 * replace-through-temporary writer. WriteWorkbook writes a header and then one text-formatted row
 * per product, processing window events before each row. ExcelCellText turns each cell's GBK text
 * into UTF-8 that reads back unchanged, cut to the cell limit.
 */
#include "collect/ExcelExport.h"

#include "app/FileWrite.h"
#include "collect/WorkbookCheck.h"
#include "text/Gbk.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <vector>
#include <xlsxwriter.h>

namespace collect {
namespace {

using namespace text::literals;

// Longest text a cell holds, in characters.
constexpr std::size_t kMaxCellCharacters = 32767;
// The format's escape for "_" itself. Writing it in place of the leading underscore makes a
// literal "_x0041_" read back as typed rather than as "A".
constexpr std::string_view kEscapedUnderscore = "_x005F_";
constexpr std::string_view kEscapedZero = "_x0000_";

// Frees a workbook that is given up without being written.
struct WorkbookFree {
    // Used only while the workbook is abandoned. On success release() hands it to workbook_close,
    // which frees it, so the handle must not.
    void operator()(lxw_workbook* workbook) const { lxw_workbook_free(workbook); }
};
using WorkbookHandle = std::unique_ptr<lxw_workbook, WorkbookFree>;

// "_x" followed by four hexadecimal digits and "_" at `at`.
bool IsEscapeLike(std::string_view text, std::size_t at) {
    // The length test comes first so the index checks never read past the end of the text.
    if (text.size() - at < 7 || text[at] != '_' || text[at + 1] != 'x' || text[at + 6] != '_')
        return false;
    for (std::size_t i = at + 2; i < at + 6; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

std::size_t Utf8Length(unsigned char lead) {
    // Byte count of a UTF-8 sequence from its lead byte; for example, 0xE4, which starts many
    // Chinese characters, gives 3.
    return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

bool WriteRow(lxw_worksheet* sheet, lxw_row_t row, const std::array<std::string, 4>& cells,
              lxw_format* text) {
    for (lxw_col_t column = 0; column < cells.size(); ++column) {
        // Always as a string: a leading "=" must never become a formula.
        const std::string value = ExcelCellText(cells[column]);
        if (worksheet_write_string(sheet, row, column, value.c_str(), text) != LXW_NO_ERROR)
            return false;
    }
    return true;
}

bool WriteWorkbook(const std::string& path, const std::vector<ProductListRow>& rows,
                   net::EventPump* pump) {
    WorkbookHandle workbook(workbook_new(path.c_str()));
    if (!workbook)
        return false;
    lxw_worksheet* sheet = workbook_add_worksheet(workbook.get(), nullptr);
    lxw_format* text = workbook_add_format(workbook.get());
    if (!sheet || !text)
        return false;
    // The "@" number format makes every cell written with it a text cell.
    format_set_num_format(text, "@");
    if (!WriteRow(sheet, 0, {"宝贝名称"_gbk, "宝贝价格"_gbk, "宝贝地址"_gbk, "id"}, text))
        return false;
    lxw_row_t sheetRow = 1;
    for (const ProductListRow& row : rows) {
        if (pump)
            pump->processPendingEvents();
        if (!WriteRow(sheet, sheetRow++, {row.name, row.price, row.address, row.offerId}, text))
            return false;
    }
    // workbook_close writes the file. The file is then checked for completeness before the
    // temporary may replace the target.
    return workbook_close(workbook.release()) == LXW_NO_ERROR && WorkbookFileIsComplete(path);
}

ExcelExportOutcome WriteFailed(const std::string& path) {
    return {false,
            "Excel表格文件写入失败，请检查目录是否可写、磁盘空间是否足够："_gbk +
                text::Utf8ToGbk(path),
            "信息："_gbk};
}

} // namespace

// Escapes count by their full length toward the limit. "a_x0041_b" becomes "a_x005F_x0041_b",
// which counts as 1 + 7 + 6 + 1 = 15 characters. A piece that would pass 32767 ends the text, so
// no escape or character is ever split.
std::string ExcelCellText(std::string_view gbk) {
    const std::string utf8 = text::GbkToUtf8(gbk);
    std::string out;
    out.reserve(utf8.size());
    std::size_t characters = 0;
    for (std::size_t at = 0; at < utf8.size();) {
        // One character of the text, as written; an escape counts as the characters it has.
        std::string_view piece;
        std::size_t length = 1;
        std::size_t pieceCharacters = 1;
        if (utf8[at] == '\0' || IsEscapeLike(utf8, at)) {
            piece = utf8[at] == '\0' ? kEscapedZero : kEscapedUnderscore;
            pieceCharacters = piece.size();
        } else {
            // The min keeps a multi-byte sequence cut short at the end of the text from reading
            // past it.
            length = std::min(Utf8Length(static_cast<unsigned char>(utf8[at])), utf8.size() - at);
            piece = std::string_view(utf8).substr(at, length);
        }
        if (characters + pieceCharacters > kMaxCellCharacters)
            break;
        characters += pieceCharacters;
        out += piece;
        at += length;
    }
    return out;
}

ExcelExportOutcome ExportExcelWorkbook(const ProductList& list, const std::string& path,
                                       net::EventPump* pump) {
    // A copy: the pump runs the window, where the list may change while the export goes on.
    const std::vector<ProductListRow> rows = list.rows();
    // The header takes one sheet row, so at most LXW_ROW_MAX - 1 products fit.
    if (rows.size() >= LXW_ROW_MAX)
        return {false, "宝贝列表超过Excel表格的行数上限，无法导出！"_gbk, "信息："_gbk};
    const bool written = app::ReplaceFileThroughTemporary(
        path, [&](const std::string& temporary) { return WriteWorkbook(temporary, rows, pump); });
    if (!written)
        return WriteFailed(path);
    return {true, "", ""};
}

} // namespace collect
