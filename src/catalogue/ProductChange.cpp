/*
 * Compares a product's fresh fetch with its last catalogue row and turns the result into table
 * marks, report rows, an order and counts. CompareFetch fills a ProductChange from two
 * CatalogueEntry values, using the local helpers to read decimal texts, pick a row's price and
 * stock, key SKUs and count picture differences. CompareRecheck applies it across a re-check's
 * list, puts NotFetched in place of products with no fresh fetch, then sorts with
 * SortBiggestFirst. MarkOf, ChangeRowTexts, CountChanges and RecheckClosingLine only read finished
 * ProductChange values.
 */
#include "catalogue/ProductChange.h"

#include "text/Gbk.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <set>
#include <tuple>

namespace catalogue {
namespace {

using namespace text::literals;

// Gives a value only when the whole text is a number; an empty text, leading space or trailing
// text such as a unit gives none.
std::optional<double> Number(const std::string& text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Prices of the answer are decimal texts; "15.00" and "15.0" are the same price.
bool SamePrice(const std::string& a, const std::string& b) {
    // Equal texts match without parsing. Otherwise both must parse and lie within half a cent, so
    // 15.00 and 15.004 match while 15.00 and 15.01 do not; two different texts that are not
    // numbers never match.
    if (a == b)
        return true;
    const auto x = Number(a);
    const auto y = Number(b);
    return x && y && std::fabs(*x - *y) < 0.005;
}

// The price a row stands at: its retail price, or the first range's price without one.
std::string PriceOf(const CatalogueEntry& entry) {
    if (!entry.price.empty())
        return entry.price;
    // Takes the text between the first ':' and the first ';': ranges "1:15.00;10:14.00;" give
    // "15.00". Without both marks, or with ';' before ':', the row has no price.
    const std::size_t colon = entry.priceRanges.find(':');
    const std::size_t end = entry.priceRanges.find(';');
    if (colon == std::string::npos || end == std::string::npos || end < colon)
        return {};
    return entry.priceRanges.substr(colon + 1, end - colon - 1);
}

std::string SkuKey(const SkuFact& sku) {
    // SKUs are matched across fetches by spec id, falling back to their value text when the id is
    // empty.
    return sku.specId.empty() ? sku.value : sku.specId;
}

int PicturesChanged(const std::vector<PictureFact>& before, const std::vector<PictureFact>& now) {
    // Each picture added or dropped at the end counts once, then shared positions are compared one
    // by one: 3 before and 5 now with the first 3 equal gives 2. Comparison is by position, so
    // reordered pictures count as changed.
    int changed =
        static_cast<int>(std::max(before.size(), now.size()) - std::min(before.size(), now.size()));
    for (std::size_t i = 0; i < std::min(before.size(), now.size()); ++i) {
        const bool digests = !before[i].digest.empty() && !now[i].digest.empty();
        if (digests ? before[i].digest != now[i].digest : before[i].address != now[i].address)
            ++changed;
    }
    return changed;
}

} // namespace

std::string StockOf(const CatalogueEntry& entry) {
    long long total = 0;
    bool any = false;
    // Each SKU stock that parses is cut to a whole number and added; one numeric SKU stock is
    // enough to use the sum, so the amount on sale is used only when none parses. Stocks "3" and
    // "4" give "7".
    for (const SkuFact& sku : entry.skus)
        if (const auto stock = Number(sku.stock)) {
            total += static_cast<long long>(*stock);
            any = true;
        }
    return any ? std::to_string(total) : entry.amountOnSale;
}

ProductChange CompareFetch(const std::optional<CatalogueEntry>& last, const CatalogueEntry& now,
                           const std::string& listName) {
    ProductChange change;
    change.offerId = now.offerId;
    change.title = !now.subject.empty()             ? now.subject
                   : last && !last->subject.empty() ? last->subject
                                                    : listName;
    change.status = now.status;
    change.failure = now.failure;
    change.cause = now.cause;
    change.newPrice = PriceOf(now);
    change.newStock = StockOf(now);
    // With no last row only the new side is filled; changed stays false and fresh marks it.
    if (!last) {
        change.fresh = true;
        return change;
    }
    change.oldPrice = PriceOf(*last);
    change.oldStock = StockOf(*last);
    if (last->sourceOperation != now.sourceOperation)
        change.previousSource = last->sourceOperation;
    // A failed fetch or a product now gone keeps its prices and stocks but skips every comparison,
    // so changed stays false; MarkOf and the sort tell gone ones apart by status.
    if (now.status == FetchStatus::Failed || change.gone())
        return change;

    const auto oldPrice = Number(change.oldPrice);
    const auto newPrice = Number(change.newPrice);
    // No percentage when either price is not a number or the old one is zero: old 20, new 15 gives
    // -25.
    if (oldPrice && newPrice && *oldPrice != 0)
        change.pricePercent = (*newPrice - *oldPrice) / *oldPrice * 100.0;
    std::map<std::string, const SkuFact*> before;
    for (const SkuFact& sku : last->skus)
        before.emplace(SkuKey(sku), &sku);
    // seen collects this fetch's keys so the second pass over the last row finds the removed SKUs.
    std::set<std::string> seen;
    for (const SkuFact& sku : now.skus) {
        seen.insert(SkuKey(sku));
        const auto found = before.find(SkuKey(sku));
        if (found == before.end())
            change.skusAdded.push_back(sku.value);
        else if (!SamePrice(found->second->price, sku.price))
            change.skusRepriced.push_back(sku.value);
    }
    for (const SkuFact& sku : last->skus)
        if (seen.count(SkuKey(sku)) == 0)
            change.skusRemoved.push_back(sku.value);
    change.picturesChanged = PicturesChanged(last->pictures, now.pictures);
    // Stocks are compared as texts, prices through SamePrice. A last row that was not Listed marks
    // the product changed even when nothing else differs.
    change.changed = !SamePrice(change.oldPrice, change.newPrice) ||
                     change.oldStock != change.newStock || !change.skusAdded.empty() ||
                     !change.skusRemoved.empty() || !change.skusRepriced.empty() ||
                     change.picturesChanged > 0 || last->status != FetchStatus::Listed;
    return change;
}

ProductChange NotFetched(const std::string& offerId, const std::string& listName) {
    ProductChange change;
    change.offerId = offerId;
    change.title = listName;
    change.status = FetchStatus::Failed;
    change.cause = "未获取（复查已停止）"_gbk;
    return change;
}

ChangeMark MarkOf(const ProductChange& change) {
    if (change.gone())
        return ChangeMark::Gone;
    if (!change.changed)
        return ChangeMark::None;
    const auto before = Number(change.oldPrice);
    const auto now = Number(change.newPrice);
    // Direction is shown only when both prices are numbers and differ beyond SamePrice's
    // tolerance; otherwise a change is Changed.
    if (before && now && !SamePrice(change.oldPrice, change.newPrice))
        return *now > *before ? ChangeMark::PriceUp : ChangeMark::PriceDown;
    return ChangeMark::Changed;
}

std::vector<std::string> ChangeRowTexts(const ProductChange& change) {
    auto joined = [](const std::vector<std::string>& values) {
        std::string text;
        for (const std::string& value : values)
            text += (text.empty() ? "" : "、"_gbk) + value;
        return text;
    };
    std::string percent;
    if (change.pricePercent) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.2f", *change.pricePercent);
        percent = buffer;
    }
    std::string note = change.cause;
    // The new-product note is used only without a cause; the previous source follows any note
    // after a separator.
    if (change.fresh && note.empty())
        note = "新宝贝，无可比较的记录"_gbk;
    if (!change.previousSource.empty())
        note += (note.empty() ? "" : "；"_gbk) + "上次来源："_gbk + change.previousSource;
    return {change.offerId,
            change.title,
            change.oldPrice,
            change.newPrice,
            percent,
            change.oldStock,
            change.newStock,
            joined(change.skusAdded),
            joined(change.skusRemoved),
            joined(change.skusRepriced),
            std::to_string(change.picturesChanged),
            change.statusText(),
            note};
}

void SortBiggestFirst(std::vector<ProductChange>& changes) {
    // Larger ranks first: 4 gone, 3 changed, 2 failed, 1 new, 0 unchanged.
    auto rank = [](const ProductChange& c) {
        return c.gone() ? 4 : c.changed ? 3 : c.status == FetchStatus::Failed ? 2 : c.fresh ? 1 : 0;
    };
    auto size = [](const ProductChange& c) {
        // atof reads an empty or non-numeric stock as 0.
        const double stockBefore = std::atof(c.oldStock.c_str());
        const double stockNow = std::atof(c.newStock.c_str());
        // Tuples compare element by element: a larger absolute price change wins, then more SKU
        // changes, then the larger stock move, then more pictures.
        return std::make_tuple(c.pricePercent ? std::fabs(*c.pricePercent) : 0.0,
                               c.skusAdded.size() + c.skusRemoved.size() + c.skusRepriced.size(),
                               std::fabs(stockNow - stockBefore), c.picturesChanged);
    };
    // stable_sort keeps the list's order among products of equal rank and size.
    std::stable_sort(changes.begin(), changes.end(),
                     [&](const ProductChange& a, const ProductChange& b) {
                         if (rank(a) != rank(b))
                             return rank(a) > rank(b);
                         return size(a) > size(b);
                     });
}

RecheckOutcome CompareRecheck(const std::vector<RecheckProduct>& products,
                              const std::map<std::string, CatalogueEntry>& lastRows,
                              const std::map<std::string, CatalogueEntry>& fresh) {
    RecheckOutcome outcome;
    for (const RecheckProduct& product : products) {
        const auto now = fresh.find(product.offerId);
        // A product with no fresh fetch is reported as not fetched and never counts as changed.
        if (now == fresh.end()) {
            outcome.changes.push_back(NotFetched(product.offerId, product.name));
            continue;
        }
        const auto last = lastRows.find(product.offerId);
        outcome.changes.push_back(CompareFetch(
            last == lastRows.end() ? std::nullopt : std::optional<CatalogueEntry>(last->second),
            now->second, product.name));
        // changedIds is gathered before the sort, so it stays in list order.
        if (outcome.changes.back().changed)
            outcome.changedIds.push_back(product.offerId);
    }
    SortBiggestFirst(outcome.changes);
    return outcome;
}

RecheckCounts CountChanges(const std::vector<ProductChange>& changes) {
    RecheckCounts counts;
    counts.total = static_cast<int>(changes.size());
    // Counts can overlap: a product never fetched before whose fetch failed counts as failed and
    // as new. Changed never overlaps gone, failed or new.
    for (const ProductChange& change : changes) {
        counts.changed += change.changed ? 1 : 0;
        counts.gone += change.gone() ? 1 : 0;
        counts.failed += change.status == FetchStatus::Failed ? 1 : 0;
        counts.fresh += change.fresh ? 1 : 0;
    }
    return counts;
}

std::string RecheckClosingLine(const RecheckCounts& counts) {
    return "复查完成：共 "_gbk + std::to_string(counts.total) + " 个宝贝，有变化 "_gbk +
           std::to_string(counts.changed) + " 个，下架或无此商品 "_gbk +
           std::to_string(counts.gone) + " 个，获取失败 "_gbk + std::to_string(counts.failed) +
           " 个，新宝贝 "_gbk + std::to_string(counts.fresh) + " 个"_gbk;
}

} // namespace catalogue
