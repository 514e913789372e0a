/*
 * Runs an external Python reader script on a workbook and parses its line-based output into
 * WorkbookContent. Each line is a record: "sheets N", "size ROWS COLUMNS", or "cell ROW COLUMN
 * TYPE FORMAT TEXT" with positions counted from 1. Unknown record kinds are ignored. A nonzero
 * exit stores the reader's standard error in `error` and leaves `read` false.
 */
#include "support/WorkbookReader.h"

#include "support/Process.h"

#include <sstream>

namespace testing_support {
namespace {

// The reader escapes a backslash and control characters so that every record is one line.
std::string Unquote(const std::string& quoted) {
    std::string text;
    for (std::size_t i = 0; i < quoted.size(); ++i) {
        // A lone backslash at the very end is kept as it is.
        if (quoted[i] != '\\' || i + 1 == quoted.size()) {
            text += quoted[i];
            continue;
        }
        // Any escape letter not handled below stands for itself, so a doubled backslash gives one
        // backslash.
        const char kind = quoted[++i];
        if (kind == 't')
            text += '\t';
        else if (kind == 'n')
            text += '\n';
        else if (kind == 'r')
            text += '\r';
        else if (kind == 'x' && i + 2 < quoted.size()) {
            // "\x0a" gives the byte 0x0a. This branch needs two more characters after the 'x'.
            text += static_cast<char>(std::stoi(quoted.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else
            text += kind;
    }
    return text;
}

// The next field up to a space; the rest of the line for the last one.
std::string Field(std::istringstream& line) {
    std::string field;
    // Splitting on single spaces means two spaces in a row give an empty field.
    std::getline(line, field, ' ');
    return field;
}

} // namespace

std::vector<std::string> WorkbookContent::rowTexts(std::size_t row) const {
    std::vector<std::string> texts;
    // A row index past those read gives an empty vector.
    if (row < cells.size())
        for (const WorkbookCell& cell : cells[row])
            texts.push_back(cell.text);
    return texts;
}

WorkbookContent ReadWorkbook(const std::string& path) {
    WorkbookContent content;
    // Uses RunProcess's default 60-second timeout.
    const ProcessResult result = RunProcess("/usr/bin/python3", {TALLOWMERE_WORKBOOK_READER, path});
    if (result.exitCode != 0) {
        content.error = result.err;
        return content;
    }
    std::istringstream out(result.out);
    std::string record;
    while (std::getline(out, record)) {
        std::istringstream line(record);
        const std::string kind = Field(line);
        if (kind == "sheets") {
            // std::stoi throws on malformed output, and the exception reaches the test.
            content.sheets = std::stoi(Field(line));
        } else if (kind == "size") {
            content.rows = std::stoi(Field(line));
            content.columns = std::stoi(Field(line));
        } else if (kind == "cell") {
            // Positions are converted from 1-based to 0-based.
            const std::size_t row = std::stoul(Field(line)) - 1;
            const std::size_t column = std::stoul(Field(line)) - 1;
            WorkbookCell cell;
            cell.type = Field(line);
            cell.format = Unquote(Field(line));
            // The text is the rest of the record, so it may itself contain spaces.
            std::getline(line, cell.text);
            cell.text = Unquote(cell.text);
            // Rows and columns grow on demand. Cells the reader skipped stay default-constructed,
            // with empty type, format and text.
            if (content.cells.size() <= row)
                content.cells.resize(row + 1);
            if (content.cells[row].size() <= column)
                content.cells[row].resize(column + 1);
            content.cells[row][column] = cell;
        }
    }
    // `read` is set even when the output held no records.
    content.read = true;
    return content;
}

} // namespace testing_support
