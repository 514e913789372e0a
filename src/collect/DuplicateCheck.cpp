/*
 * Filters rows about to be appended, by trimmed offer identifier, against the rows already listed
 * and against each other. Each repeat gets one log line and is dropped only when skipping is on.
 */
#include "collect/DuplicateCheck.h"

#include "text/Gbk.h"
#include "text/TextOps.h"

#include <unordered_set>

namespace collect {

using namespace text::literals;

std::vector<ProductListRow> CheckDuplicates(const std::vector<ProductListRow>& existing,
                                            std::vector<ProductListRow> incoming,
                                            const DuplicateCheck& check) {
    // With skipping off and no log, no check could change or report anything, so the rows pass
    // untouched.
    if (incoming.empty() || (!check.skip && check.log == nullptr))
        return incoming;
    std::unordered_set<std::string> known;
    for (const ProductListRow& row : existing)
        known.insert(text::TrimSpaces(row.offerId));
    // Dropping the empty identifier keeps rows without an ID from ever counting as repeats.
    known.erase(std::string());

    std::vector<ProductListRow> kept;
    kept.reserve(incoming.size());
    for (ProductListRow& row : incoming) {
        const std::string id = text::TrimSpaces(row.offerId);
        // The insert also records incoming IDs, so repeats within one batch are caught. Into an
        // empty list, IDs "7", " 7" keep the first row and log the second, as ID "7".
        if (id.empty() || known.insert(id).second) {
            kept.push_back(std::move(row));
            continue;
        }
        // The line reads row.name, so it must stay before the move below.
        if (check.log)
            check.log->log((check.skip ? "  列表中已有此宝贝，不重复添加：ID "_gbk
                                       : "  列表中已有此宝贝，再次添加：ID "_gbk) +
                           id + "  " + row.name + "\r\n");
        if (!check.skip)
            kept.push_back(std::move(row));
    }
    return kept;
}

} // namespace collect
