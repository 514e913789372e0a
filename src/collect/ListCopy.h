#pragma once
// The copy of the product list that the windowed program keeps in its data folder, so that the
// list outlives a crash: a header record (what the file is, when it was written, how many rows
// follow) and one record per row with its four cells, every record with its length and
// checksum. Written whole through the atomic writer, so anything but whole records means the
// file is damaged, or not ours.

#include "collect/ProductList.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace collect {

struct ListCopy {
    std::vector<ProductListRow> rows;
    long long savedAt = 0; // seconds since 1970-01-01 00:00 UTC
};

std::string ListCopyBytes(const std::vector<ProductListRow>& rows, long long savedAt);

// The copy in `bytes`; nothing when they are damaged or no list copy.
std::optional<ListCopy> ParseListCopy(std::string_view bytes);

} // namespace collect
