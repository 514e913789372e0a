/*
 * Writes a re-check's ProductChange list as a one-sheet workbook with libxlsxwriter.
 * WriteRecheckReport checks the row limit and has WriteWorkbook build the file at a temporary
 * path. WriteWorkbook writes a bold header row from RecheckReportHeaders, then one row per change
 * from ChangeRowTexts through SheetWriter, which puts the listed columns in as numbers and the
 * rest as text.
 */
#include "catalogue/RecheckReport.h"

#include "app/FileWrite.h"
#include "collect/ExcelExport.h"
#include "collect/WorkbookCheck.h"
#include "text/Gbk.h"

#include <charconv>
#include <memory>
#include <set>
#include <xlsxwriter.h>

namespace catalogue {
namespace {

using namespace text::literals;

// Frees a workbook abandoned on an error path without writing it; on success ownership passes to
// workbook_close instead.
struct WorkbookFree {
    void operator()(lxw_workbook* workbook) const { lxw_workbook_free(workbook); }
};
using WorkbookHandle = std::unique_ptr<lxw_workbook, WorkbookFree>;

// The columns whose texts are numbers: prices, the change, stock, pictures.
const std::set<lxw_col_t> kNumberColumns = {2, 3, 4, 5, 6, 10};

class SheetWriter {
public:
    SheetWriter(lxw_worksheet* sheet, lxw_format* text, lxw_format* number)
        : sheet_(sheet), text_(text), number_(number) {}

    // Text goes through ExcelCellText before writing; a null format means the writer's plain text
    // format.
    bool text(lxw_row_t row, lxw_col_t column, const std::string& gbk, lxw_format* format) {
        const std::string value = collect::ExcelCellText(gbk);
        return worksheet_write_string(sheet_, row, column, value.c_str(),
                                      format ? format : text_) == LXW_NO_ERROR;
    }
    // A number when the text is one, else the text; nothing for an empty text.
    bool number(lxw_row_t row, lxw_col_t column, const std::string& value, lxw_format* format) {
        if (value.empty())
            return true;
        // A text that is not wholly a number, such as a price with a unit, is written as text in
        // the same cell instead.
        double parsed = 0;
        const auto [end, error] =
            std::from_chars(value.data(), value.data() + value.size(), parsed);
        if (error != std::errc() || end != value.data() + value.size())
            return text(row, column, value, format);
        return worksheet_write_number(sheet_, row, column, parsed, format ? format : number_) ==
               LXW_NO_ERROR;
    }

private:
    lxw_worksheet* sheet_;
    lxw_format* text_;
    lxw_format* number_;
};

bool WriteWorkbook(const std::string& path, const std::vector<ProductChange>& changes) {
    WorkbookHandle workbook(workbook_new(path.c_str()));
    if (!workbook)
        return false;
    lxw_worksheet* sheet = workbook_add_worksheet(workbook.get(), nullptr);
    lxw_format* text = workbook_add_format(workbook.get());
    lxw_format* number = workbook_add_format(workbook.get());
    lxw_format* changedText = workbook_add_format(workbook.get());
    lxw_format* changedNumber = workbook_add_format(workbook.get());
    lxw_format* header = workbook_add_format(workbook.get());
    // Any failed allocation abandons the workbook; the handle frees it.
    if (!sheet || !text || !number || !changedText || !changedNumber || !header)
        return false;
    // Text cells use the "@" text format and numbers show two decimals; both highlighted formats
    // share one background, so a marked row has one colour across.
    format_set_num_format(text, "@");
    format_set_num_format(number, "0.00");
    format_set_num_format(changedText, "@");
    format_set_num_format(changedNumber, "0.00");
    format_set_bg_color(changedText, 0xFFF2CC);
    format_set_bg_color(changedNumber, 0xFFF2CC);
    format_set_bold(header);
    SheetWriter sheetCells(sheet, text, number);
    const std::vector<std::string> headers = RecheckReportHeaders();
    for (lxw_col_t column = 0; column < headers.size(); ++column)
        if (!sheetCells.text(0, column, headers[column], header))
            return false;
    lxw_row_t row = 1;
    for (const ProductChange& change : changes) {
        // Rows of changed or gone products take the highlighted formats; others pass null and get
        // the plain ones.
        const bool mark = change.changed || change.gone();
        lxw_format* asText = mark ? changedText : nullptr;
        lxw_format* asNumber = mark ? changedNumber : nullptr;
        const std::vector<std::string> texts = ChangeRowTexts(change);
        bool written = true;
        // The first failing cell stops the row and the whole write.
        for (lxw_col_t column = 0; column < texts.size() && written; ++column)
            written = kNumberColumns.count(column) != 0
                          ? sheetCells.number(row, column, texts[column], asNumber)
                          : sheetCells.text(row, column, texts[column], asText);
        if (!written)
            return false;
        ++row;
    }
    // row - 1 is the last data row, 0 when there are no changes, leaving just the header under the
    // filter; the header row stays frozen.
    worksheet_autofilter(sheet, 0, 0, row - 1, static_cast<lxw_col_t>(headers.size() - 1));
    worksheet_freeze_panes(sheet, 1, 0);
    // release hands the workbook to workbook_close, which writes and frees it, so the handle does
    // not free it twice; the written file is then checked for completeness.
    return workbook_close(workbook.release()) == LXW_NO_ERROR &&
           collect::WorkbookFileIsComplete(path);
}

} // namespace

std::vector<std::string> RecheckReportHeaders() {
    return {"宝贝ID"_gbk,   "标题"_gbk,   "原价"_gbk,    "现价"_gbk,    "价格变化%"_gbk,
            "原库存"_gbk,   "现库存"_gbk, "新增SKU"_gbk, "移除SKU"_gbk, "改价SKU"_gbk,
            "图片变化"_gbk, "状态"_gbk,   "说明"_gbk};
}

bool WriteRecheckReport(const std::string& path, const std::vector<ProductChange>& changes) {
    // Row 0 holds the header, so the changes must fit in the rows below the library's row limit.
    if (changes.size() >= LXW_ROW_MAX)
        return false;
    return app::ReplaceFileThroughTemporary(
        path, [&](const std::string& temporary) { return WriteWorkbook(temporary, changes); });
}

} // namespace catalogue
