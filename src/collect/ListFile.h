#pragma once
// The list file: one product per line, the fields name, identifier, price and address joined
// by "||", GBK, every line ending in CR LF. The byte functions let tests compare exact files;
// the file functions are what the export and import commands run.

#include "collect/DuplicateCheck.h"
#include "collect/ProductList.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace collect {

// The file's bytes for the rows: every row as name||identifier||price||address CR LF, then the
// spaces (half-width and full-width) at the very start of the text removed.
std::string ListFileBytes(const std::vector<ProductListRow>& rows);

// The bytes of a list file with `rows` added at its end. Every byte of `fileBytes` stays; a last
// line without its line end gets one (CR LF, or the LF after a lone CR) before the new rows. The
// rows are written as ListFileBytes writes them, spaces at their start removed only when they
// start the file.
std::string AppendListFileRows(std::string_view fileBytes, const std::vector<ProductListRow>& rows);

// The rows of a list file's bytes. Lines end at LF, a CR before it is dropped, the last line
// may lack its end. A line becomes a row only when it splits at "||" into exactly four parts
// (an empty part after the last separator does not count); other lines are skipped.
std::vector<ProductListRow> ParseListFile(std::string_view bytes);

// The whole file, or nothing when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);

struct ListFileOutcome {
    bool done = false;   // the file was written / read
    std::string message; // the message box text (GBK); empty when none is shown
    std::string title;   // its title (GBK)
};

// Export: nothing (no message) for an empty list; otherwise writes the file and reports
// "宝贝列表已经成功导出！", or a failure message when the write failed.
ListFileOutcome ExportListFile(const ProductList& list, const std::string& path);

// Append: nothing (no message) without rows; otherwise reads the file as it is now (a missing
// file is empty), writes it back with the rows added (AppendListFileRows) and reports like the
// export. A file that exists but cannot be read is not written and reported as a failed write.
ListFileOutcome AppendToListFile(const std::string& path, const std::vector<ProductListRow>& rows);

// Import: reads the whole file first and replaces the list with its rows only when the file
// could be read ("已经成功导入宝贝列表！"); a file that cannot be read leaves the list unchanged.
// The list is replaced, so a product is already in it when an earlier line of the file brought
// it: `duplicates` tells of it, or leaves it out.
ListFileOutcome ImportListFile(ProductList& list, const std::string& path,
                               const DuplicateCheck& duplicates = {});

} // namespace collect
