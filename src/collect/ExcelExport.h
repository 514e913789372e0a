#pragma once
// The product list as a spreadsheet: a workbook (Office Open XML) whose first sheet holds the
// header row "宝贝名称", "宝贝价格", "宝贝地址", "id" and then one row per list row, in list order.
// Every cell is text-formatted ("@"), so identifiers such as 0123 and prices keep their exact
// text, and a text starting with "=" stays text, never a formula.
//
// The workbook is written to a temporary file beside the target, checked, and then renamed over
// the target, so a failed export leaves the earlier file as it was.

#include "collect/ProductList.h"
#include "net/Fetch.h"

#include <string>
#include <string_view>

namespace collect {

struct ExcelExportOutcome {
    bool done = false;   // the workbook was written
    std::string message; // the message box text (GBK); empty when none is shown
    std::string title;   // its title (GBK)
};

// Writes the rows of `list` as they are at the call; `pump` processes pending window events once
// per row. `path` is a file system path (not GBK).
ExcelExportOutcome ExportExcelWorkbook(const ProductList& list, const std::string& path,
                                       net::EventPump* pump = nullptr);

// A cell's text as it goes into the workbook: UTF-8; a zero byte and the underscore of a text
// that reads like the format's own escape (_xHHHH_) escaped, so they read back as they were; cut
// to the 32767 characters a cell can hold. The library escapes the other control characters.
std::string ExcelCellText(std::string_view gbk);

} // namespace collect
