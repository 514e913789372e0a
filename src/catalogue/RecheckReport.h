#pragma once
// The re-check's workbook: one row per product, in the order given (biggest changes first),
// with id, title, old and new price, the change in per cent, old and new stock, the SKUs added,
// removed and re-priced, the pictures changed, the status and its cause. Prices, the change and
// stock are numbers, so the sheet sorts them as numbers; a changed product's row is
// highlighted.

#include "catalogue/ProductChange.h"

#include <string>
#include <vector>

namespace catalogue {

// The header texts, in column order (GBK).
std::vector<std::string> RecheckReportHeaders();

// Writes the workbook to `path` (a file-system path) through a temporary file beside it. False
// when it could not be written; an earlier file then stays as it was.
bool WriteRecheckReport(const std::string& path, const std::vector<ProductChange>& changes);

} // namespace catalogue
