/*
 * Encodes and decodes the list copy as records. A four-field header holds kind, version, save time
 * and row count, and one four-cell record follows per row. Parsing accepts only whole records with
 * a matching header and a row count equal to the records that follow. Any mismatch gives nothing
 * rather than part of a list.
 */
#include "collect/ListCopy.h"

#include "app/RecordFile.h"

namespace collect {
namespace {

constexpr std::string_view kKind = "tallowmere product list copy";
constexpr std::string_view kVersion = "1";

} // namespace

std::string ListCopyBytes(const std::vector<ProductListRow>& rows, long long savedAt) {
    std::string bytes = app::EncodeRecord({std::string(kKind), std::string(kVersion),
                                           std::to_string(savedAt), std::to_string(rows.size())});
    for (const ProductListRow& row : rows)
        bytes += app::EncodeRecord({row.name, row.price, row.address, row.offerId});
    return bytes;
}

std::optional<ListCopy> ParseListCopy(std::string_view bytes) {
    const app::RecordScan scan = app::ScanRecords(bytes);
    // Empty bytes scan to no records and are refused here.
    if (scan.ending != app::RecordScan::Ending::Whole || scan.records.empty())
        return std::nullopt;
    const app::Record& header = scan.records.front();
    if (header.size() != 4 || header[0] != kKind || header[1] != kVersion)
        return std::nullopt;
    const auto savedAt = app::RecordNumber(header[2]);
    const auto count = app::RecordNumber(header[3]);
    // The negative test must come before the cast, which would otherwise wrap. A header claiming 2
    // rows followed by 3 row records is refused.
    if (!savedAt || !count || *count < 0 ||
        static_cast<std::size_t>(*count) != scan.records.size() - 1)
        return std::nullopt;
    ListCopy copy;
    copy.savedAt = *savedAt;
    copy.rows.reserve(scan.records.size() - 1);
    for (std::size_t i = 1; i < scan.records.size(); ++i) {
        const app::Record& cells = scan.records[i];
        // One row with a different cell count rejects the whole copy.
        if (cells.size() != 4)
            return std::nullopt;
        copy.rows.push_back({cells[0], cells[1], cells[2], cells[3]});
    }
    return copy;
}

} // namespace collect
