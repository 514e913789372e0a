/*
 * Turns product rows into list-file bytes and back, and runs the export, append and import
 * commands on top of those byte functions. Export and append build the whole file text in memory
 * and hand it to app::WriteFileAtomically. Append first reads the file as it is with
 * ReadWholeFile, so its bytes survive unchanged. Import reads the whole file before touching the
 * list, parses it with ParseListFile, screens the rows with CheckDuplicates and replaces the list
 * in one call. Each outcome carries its message and title as GBK text.
 */
#include "collect/ListFile.h"

#include "app/FileWrite.h"
#include "platform/Utf8Path.h"
#include "text/Gbk.h"
#include "text/TextOps.h"

#include <cstdio>
#include <filesystem>
#include <memory>

namespace collect {
namespace {

using namespace text::literals;

constexpr std::string_view kSeparator = "||";

// Skips half-width spaces one byte at a time and the full-width space two bytes at a time, in any
// mix. For example, a full-width space, a half-width space, then "X" starts the result at byte 3.
// Only the start of the whole text is trimmed, so spaces before later lines stay.
std::string LeftTrimSpaces(std::string_view text) {
    std::size_t begin = 0;
    for (;;) {
        // The half-width test comes first. Near the end, substr returns a shorter view, so the
        // two-byte comparison never reads past the text.
        if (begin < text.size() && text[begin] == ' ')
            ++begin;
        else if (text.substr(begin, 2) == text::kFullWidthSpace)
            begin += 2;
        else
            break;
    }
    return std::string(text.substr(begin));
}

// Splits at every "||" (never inside a double-byte character); an empty part after the last
// separator is dropped.
std::vector<std::string_view> SplitLine(std::string_view line) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t hit = text::FindExact(line, kSeparator, start);
        if (hit == std::string_view::npos)
            break;
        parts.push_back(line.substr(start, hit - start));
        start = hit + kSeparator.size();
    }
    const std::string_view last = line.substr(start);
    // The parts.empty() test keeps a line with no separator as one part, so an empty line gives
    // one empty part rather than none. "a||b||c||d||" gives four parts, while "a||b||c||" gives
    // three and is later skipped.
    if (!last.empty() || parts.empty())
        parts.push_back(last);
    return parts;
}

// Every row as name||identifier||price||address CR LF.
std::string RowLines(const std::vector<ProductListRow>& rows) {
    std::string out;
    for (const ProductListRow& row : rows) {
        out += row.name;
        out += kSeparator;
        out += row.offerId;
        out += kSeparator;
        out += row.price;
        out += kSeparator;
        out += row.address;
        out += "\r\n";
    }
    return out;
}

ListFileOutcome WriteFailed() {
    return {false, "宝贝列表导出失败，请检查保存路径是否正确！"_gbk, "信息："_gbk};
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

// The trim runs after the rows are joined, so it reaches only the first row's name. A first name "
// A" is written as "A||…".
std::string ListFileBytes(const std::vector<ProductListRow>& rows) {
    return LeftTrimSpaces(RowLines(rows));
}

std::string AppendListFileRows(std::string_view fileBytes,
                               const std::vector<ProductListRow>& rows) {
    // An empty file is written exactly as a fresh export, leading-space trim included. Any later
    // rows are appended untrimmed.
    if (fileBytes.empty())
        return ListFileBytes(rows);
    std::string out(fileBytes);
    // out is not empty here, so back() is valid. "x\r" becomes "x\r\n" and "x" becomes "x\r\n".
    if (out.back() == '\r')
        out += '\n';
    else if (out.back() != '\n')
        out += "\r\n";
    return out + RowLines(rows);
}

std::vector<ProductListRow> ParseListFile(std::string_view bytes) {
    std::vector<ProductListRow> rows;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t lineFeed = bytes.find('\n', start);
        const bool endsAtLineFeed = lineFeed != std::string_view::npos;
        const std::size_t end = endsAtLineFeed ? lineFeed : bytes.size();
        std::string_view line = bytes.substr(start, end - start);
        // The CR is dropped only before an LF. A last line "a||b||c||d\r" with no LF keeps the CR
        // at the end of its address.
        if (endsAtLineFeed && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::size_t next = endsAtLineFeed ? lineFeed + 1 : bytes.size();
        start = next;
        const std::vector<std::string_view> parts = SplitLine(line);
        if (parts.size() != 4)
            continue;
        // The parts are taken in the order 0, 2, 3, 1. This maps the file's name, identifier,
        // price, address onto the row's member order, which RowLines writes back as name, offerId,
        // price, address.
        rows.push_back({std::string(parts[0]), std::string(parts[2]), std::string(parts[3]),
                        std::string(parts[1])});
    }
    return rows;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return std::nullopt;
    std::string bytes;
    char buffer[65536];
    for (;;) {
        // A read shorter than the buffer means end of file or an error; ferror tells the two
        // apart. An existing empty file gives an empty string, not nullopt.
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
        bytes.append(buffer, n);
        if (n < sizeof buffer)
            break;
    }
    if (std::ferror(file.get()))
        return std::nullopt;
    return bytes;
}

ListFileOutcome ExportListFile(const ProductList& list, const std::string& path) {
    // The default outcome has done false and an empty message, so no box is shown.
    if (list.count() == 0)
        return {};
    if (!app::WriteFileAtomically(path, ListFileBytes(list.rows())))
        return WriteFailed();
    return {true, "宝贝列表已经成功导出！"_gbk, "信息："_gbk};
}

ListFileOutcome AppendToListFile(const std::string& path, const std::vector<ProductListRow>& rows) {
    if (rows.empty())
        return {};
    std::optional<std::string> bytes = ReadWholeFile(path);
    if (!bytes) {
        std::error_code error;
        // The write is refused when the file exists but could not be read, or when its existence
        // cannot be checked. Only a missing file counts as empty. This keeps an unreadable file
        // from being replaced by the new rows alone.
        if (std::filesystem::exists(platform::PathOfUtf8(path), error) || error)
            return WriteFailed();
        bytes.emplace();
    }
    if (!app::WriteFileAtomically(path, AppendListFileRows(*bytes, rows)))
        return WriteFailed();
    return {true, "宝贝列表已经成功导出！"_gbk, "信息："_gbk};
}

ListFileOutcome ImportListFile(ProductList& list, const std::string& path,
                               const DuplicateCheck& duplicates) {
    const std::optional<std::string> bytes = ReadWholeFile(path);
    if (!bytes)
        return {false, "宝贝列表文件读取失败，列表没有改变！"_gbk, "温馨提示："_gbk};
    // Duplicates are checked against an empty list, so only repeats within the file itself are
    // reported or left out. A readable file with no four-part line passes an empty row set.
    list.replaceRows(CheckDuplicates({}, ParseListFile(*bytes), duplicates));
    return {true, "已经成功导入宝贝列表！"_gbk, "温馨提示："_gbk};
}

} // namespace collect
