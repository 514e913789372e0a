#pragma once
// Reads a workbook back with an independent reader (openpyxl, run by the system's Python), so
// tests see what a spreadsheet program sees: every cell's text, type and number format.

#include <string>
#include <vector>

namespace testing_support {

struct WorkbookCell {
    std::string type;   // "s" text, "n" number or empty, "f" formula, ...
    std::string format; // number format; "@" is text
    std::string text;   // UTF-8, the format's _xHHHH_ escapes decoded; "" for an empty cell
};

struct WorkbookContent {
    bool read = false; // the reader could open the file as a workbook
    std::string error; // what the reader said when it could not
    int sheets = 0;
    int rows = 0; // of the first sheet
    int columns = 0;
    std::vector<std::vector<WorkbookCell>> cells; // first sheet, [row][column] from 0

    // The texts of one row (from 0).
    std::vector<std::string> rowTexts(std::size_t row) const;
};

WorkbookContent ReadWorkbook(const std::string& path);

} // namespace testing_support
