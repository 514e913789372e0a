#pragma once
// Products that are already in the list. The list itself allows a product any number of times;
// when add-to-list or an import brings one again, the user hears of it in one log line, or,
// with 不重复添加 set, the product is left out (and the line says so).

#include "collect/CollectHost.h"
#include "collect/ProductList.h"

#include <vector>

namespace collect {

struct DuplicateCheck {
    bool skip = false;      // 不重复添加: leave the product out instead of adding it again
    LogSink* log = nullptr; // none: a product comes again without a word
};

// The rows of `incoming` to append after `existing`. A row whose identifier (spaces around it
// removed) is among `existing` or the incoming rows before it gets one log line and is left
// out when `check.skip`. Rows without an identifier are never duplicates.
std::vector<ProductListRow> CheckDuplicates(const std::vector<ProductListRow>& existing,
                                            std::vector<ProductListRow> incoming,
                                            const DuplicateCheck& check);

} // namespace collect
