#pragma once
// What changed at the source: a product's fresh fetch compared with its last catalogue row, and
// the results of a whole re-check, biggest changes first.

#include "catalogue/CatalogueEntry.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace catalogue {

struct ProductChange {
    std::string offerId;
    std::string title; // GBK
    std::string oldPrice;
    std::string newPrice;
    std::optional<double> pricePercent; // (new - old) / old * 100, when both are numbers
    std::string oldStock;               // the SKUs' stock summed, or the amount on sale
    std::string newStock;
    std::vector<std::string> skusAdded; // SKU values (GBK)
    std::vector<std::string> skusRemoved;
    std::vector<std::string> skusRepriced;
    int picturesChanged = 0; // main pictures replaced, added or removed
    FetchStatus status = FetchStatus::Listed;
    std::string failure;        // a failed fetch: its cause's name ("网络不通", GBK)
    std::string cause;          // what more is known of a failure, the status the offer gave (GBK)
    bool fresh = false;         // never fetched before: nothing to compare with
    std::string previousSource; // the last row's operation, when another than now
    bool changed = false;       // on sale and something differs from the last row

    // Delisted or missing now.
    bool gone() const { return status == FetchStatus::Delisted || status == FetchStatus::Missing; }
    // "正常", "下架", "无此商品", "获取失败（网络不通）" (GBK).
    std::string statusText() const { return StatusText(status, failure); }
};

// What a table of the results marks a product with.
enum class ChangeMark {
    None,      // unchanged, new, or not fetched
    PriceUp,   // changed, and its price went up
    PriceDown, // changed, and its price went down
    Changed,   // changed at the same price (SKUs, stock, pictures)
    Gone,      // delisted or missing now
};
ChangeMark MarkOf(const ProductChange& change);

// A product's row of the results, in the order of RecheckReportHeaders() (GBK): prices, the
// change in per cent (two decimals), stock and the count of pictures as plain numbers, so that
// the report writes them as numbers and a table sorts them as numbers.
std::vector<std::string> ChangeRowTexts(const ProductChange& change);

// The product's stock in a row: the SKUs' stock summed when they carry one, else the amount on
// sale.
std::string StockOf(const CatalogueEntry& entry);

// `now` against `last` (none: the product was never fetched). `listName` is the title when the
// fetch gave none.
ProductChange CompareFetch(const std::optional<CatalogueEntry>& last, const CatalogueEntry& now,
                           const std::string& listName);

// A listed product the re-check could not fetch at all (the run was stopped before it).
ProductChange NotFetched(const std::string& offerId, const std::string& listName);

// Gone first, then the changed ones by the size of the change (price in per cent, then SKUs,
// stock and pictures), then failed, new and unchanged ones; the list's order within equals.
void SortBiggestFirst(std::vector<ProductChange>& changes);

// A product of the list a re-check goes through.
struct RecheckProduct {
    std::string offerId;
    std::string name; // the list's name, the title when no fetch gave one
};

struct RecheckOutcome {
    std::vector<ProductChange> changes;  // biggest changes first
    std::vector<std::string> changedIds; // the products to package again, in list order
};

// Every product against its last row (`lastRows`, read before the fresh fetches were recorded)
// and its fresh fetch (`fresh`; a product without one was not fetched).
RecheckOutcome CompareRecheck(const std::vector<RecheckProduct>& products,
                              const std::map<std::string, CatalogueEntry>& lastRows,
                              const std::map<std::string, CatalogueEntry>& fresh);

struct RecheckCounts {
    int total = 0;
    int changed = 0;
    int gone = 0;
    int failed = 0;
    int fresh = 0;
};
RecheckCounts CountChanges(const std::vector<ProductChange>& changes);

// The closing line (GBK, no line end).
std::string RecheckClosingLine(const RecheckCounts& counts);

} // namespace catalogue
