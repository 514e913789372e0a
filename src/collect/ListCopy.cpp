#include "collect/ListCopy.h"

#include "app/RecordFile.h"

#include <charconv>

namespace collect {
namespace {

constexpr std::string_view kKind = "tallowmere product list copy";
constexpr std::string_view kVersion = "1";

template <typename Number> std::optional<Number> ParseNumber(const std::string& text) {
    Number value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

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
    if (scan.ending != app::RecordScan::Ending::Whole || scan.records.empty())
        return std::nullopt;
    const app::Record& header = scan.records.front();
    if (header.size() != 4 || header[0] != kKind || header[1] != kVersion)
        return std::nullopt;
    const auto savedAt = ParseNumber<long long>(header[2]);
    const auto count = ParseNumber<std::size_t>(header[3]);
    if (!savedAt || !count || *count != scan.records.size() - 1)
        return std::nullopt;
    ListCopy copy;
    copy.savedAt = *savedAt;
    copy.rows.reserve(*count);
    for (std::size_t i = 1; i < scan.records.size(); ++i) {
        const app::Record& cells = scan.records[i];
        if (cells.size() != 4)
            return std::nullopt;
        copy.rows.push_back({cells[0], cells[1], cells[2], cells[3]});
    }
    return copy;
}

} // namespace collect
