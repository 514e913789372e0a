// A fresh fetch against its last catalogue row, and the order of a re-check's results.

#include "catalogue/ProductChange.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>

using namespace text::literals;
using catalogue::CatalogueEntry;
using catalogue::FetchStatus;
using catalogue::ProductChange;

namespace {

// Stocks 100 and 50 sum to the "150" every case expects as oldStock; the two pictures carry
// digests aa and bb.
CatalogueEntry Base() {
    CatalogueEntry entry;
    entry.offerId = "1";
    entry.subject = "杯"_gbk;
    entry.price = "20.00";
    entry.amountOnSale = "80";
    entry.skus = {{"1-a", "红"_gbk, "15.00", "100"}, {"1-b", "蓝"_gbk, "15.00", "50"}};
    entry.pictures = {{"http://p/1.jpg", "aa"}, {"http://p/2.jpg", "bb"}};
    return entry;
}

TEST(ProductChangeTest, EachKindOfChangeIsFoundAndNothingElse) {
    // One case per kind of edit. It gives the expected changed flag, price percent, summed new
    // stock, SKU added/removed/repriced counts and pictures changed.
    struct Case {
        const char* name;
        void (*change)(CatalogueEntry&);
        bool changed;
        std::optional<double> percent;
        std::string newStock;
        std::size_t added, removed, repriced;
        int pictures;
    };
    // Prices compare as numbers ("20.0" equals "20.00"); 25.00 over 20.00 is +25% and 15.00 is
    // -25%. Sold out gives 100+0 = "100" and an added SKU gives 150+5 = "155". Pictures match by
    // digest, so a moved address with the same bytes is no change.
    const Case cases[] = {
        {"same", [](CatalogueEntry&) {}, false, 0.0, "150", 0, 0, 0, 0},
        {"same price written otherwise", [](CatalogueEntry& e) { e.price = "20.0"; }, false, 0.0,
         "150", 0, 0, 0, 0},
        {"price up", [](CatalogueEntry& e) { e.price = "25.00"; }, true, 25.0, "150", 0, 0, 0, 0},
        {"price down", [](CatalogueEntry& e) { e.price = "15.00"; }, true, -25.0, "150", 0, 0, 0,
         0},
        {"sku sold out", [](CatalogueEntry& e) { e.skus[1].stock = "0"; }, true, 0.0, "100", 0, 0,
         0, 0},
        {"sku added",
         [](CatalogueEntry& e) {
             e.skus.push_back({"1-c", "绿"_gbk, "16.00", "5"});
         },
         true, 0.0, "155", 1, 0, 0, 0},
        {"sku removed", [](CatalogueEntry& e) { e.skus.pop_back(); }, true, 0.0, "100", 0, 1, 0, 0},
        {"sku re-priced", [](CatalogueEntry& e) { e.skus[0].price = "14.00"; }, true, 0.0, "150", 0,
         0, 1, 0},
        {"picture bytes replaced", [](CatalogueEntry& e) { e.pictures[1].digest = "cc"; }, true,
         0.0, "150", 0, 0, 0, 1},
        {"picture address moved, same bytes",
         [](CatalogueEntry& e) { e.pictures[0].address = "http://q/1.jpg"; }, false, 0.0, "150", 0,
         0, 0, 0},
        {"picture added",
         [](CatalogueEntry& e) {
             e.pictures.push_back({"http://p/3.jpg", "dd"});
         },
         true, 0.0, "150", 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogueEntry now = Base();
        c.change(now);
        // The third argument is the title used when there is no last row. Here a last row exists,
        // so the title stays the last subject and fresh stays false.
        const ProductChange change = catalogue::CompareFetch(Base(), now, "列表名"_gbk);
        EXPECT_EQ(change.changed, c.changed);
        // pricePercent is set even when the price did not move, so 0.0 is compared rather than an
        // empty optional.
        ASSERT_TRUE(change.pricePercent);
        EXPECT_NEAR(*change.pricePercent, *c.percent, 1e-9);
        EXPECT_EQ(change.oldPrice, "20.00");
        EXPECT_EQ(change.oldStock, "150");
        EXPECT_EQ(change.newStock, c.newStock);
        EXPECT_EQ(change.skusAdded.size(), c.added);
        EXPECT_EQ(change.skusRemoved.size(), c.removed);
        EXPECT_EQ(change.skusRepriced.size(), c.repriced);
        EXPECT_EQ(change.picturesChanged, c.pictures);
        EXPECT_FALSE(change.fresh);
        EXPECT_EQ(change.title, "杯"_gbk);
    }
}

TEST(ProductChangeTest, GoneFailedNewAndOtherSourceProducts) {
    CatalogueEntry gone = Base();
    gone.status = FetchStatus::Missing;
    gone.subject.clear();
    gone.skus.clear();
    // A Missing fetch counts as gone() but not as changed. Its title comes from the last row,
    // since the new subject is empty.
    const ProductChange missing = catalogue::CompareFetch(Base(), gone, "列表名"_gbk);
    EXPECT_TRUE(missing.gone());
    EXPECT_FALSE(missing.changed);
    EXPECT_EQ(missing.title, "杯"_gbk); // from the last row

    CatalogueEntry failed = gone;
    failed.status = FetchStatus::Failed;
    failed.cause = "没有应答"_gbk;
    // With no last row, a failed fetch is fresh, takes its title from the list name and carries
    // its cause.
    const ProductChange failure = catalogue::CompareFetch(std::nullopt, failed, "列表名"_gbk);
    EXPECT_FALSE(failure.changed);
    EXPECT_TRUE(failure.fresh);
    EXPECT_EQ(failure.title, "列表名"_gbk);
    EXPECT_EQ(failure.cause, "没有应答"_gbk);

    // A product seen for the first time is fresh, not changed, with its new price and an empty old
    // price.
    const ProductChange fresh = catalogue::CompareFetch(std::nullopt, Base(), "列表名"_gbk);
    EXPECT_TRUE(fresh.fresh);
    EXPECT_FALSE(fresh.changed);
    EXPECT_EQ(fresh.newPrice, "20.00");
    EXPECT_EQ(fresh.oldPrice, "");

    CatalogueEntry other = Base();
    other.sourceOperation = "product.info";
    // Base() sets no sourceOperation, yet the last row's source is reported as offer.get. A switch
    // of source alone is not a change.
    const ProductChange switched = catalogue::CompareFetch(Base(), other, "");
    EXPECT_EQ(switched.previousSource, "offer.get");
    EXPECT_FALSE(switched.changed);

    // Back on sale after a take-down is a change.
    CatalogueEntry down = Base();
    down.status = FetchStatus::Delisted;
    // A last row Delisted and a listed fetch now counts as changed.
    EXPECT_TRUE(catalogue::CompareFetch(down, Base(), "").changed);
}

TEST(ProductChangeTest, BiggestChangesFirstAndTheCountsAndClosingLine) {
    auto change = [](std::string id, double percent, bool changed) {
        ProductChange c;
        c.offerId = std::move(id);
        c.pricePercent = percent;
        c.changed = changed;
        return c;
    };
    std::vector<ProductChange> changes = {change("same", 0, false), change("small", 5, true),
                                          change("big", -30, true)};
    ProductChange gone;
    gone.offerId = "gone";
    gone.status = FetchStatus::Delisted;
    ProductChange failed;
    failed.offerId = "failed";
    failed.status = FetchStatus::Failed;
    ProductChange fresh;
    fresh.offerId = "new";
    fresh.fresh = true;
    // Inserted at the front, so the input order is new, failed, gone, same, small, big and the
    // sort must reorder all of them.
    changes.insert(changes.begin(), {fresh, failed, gone});
    catalogue::SortBiggestFirst(changes);
    std::vector<std::string> order;
    for (const ProductChange& c : changes)
        order.push_back(c.offerId);
    // Gone comes first, then changed prices by size of move (|-30| before 5), then failed, new and
    // unchanged.
    EXPECT_EQ(order, (std::vector<std::string>{"gone", "big", "small", "failed", "new", "same"}));
    // The counts are 6 products, 2 changed, 1 gone, 1 failed and 1 new, which is what the closing
    // line reports.
    const catalogue::RecheckCounts counts = catalogue::CountChanges(changes);
    EXPECT_EQ(
        catalogue::RecheckClosingLine(counts),
        "复查完成：共 6 个宝贝，有变化 2 个，下架或无此商品 1 个，获取失败 1 个，新宝贝 1 个"_gbk);
}

} // namespace

namespace {

TEST(ProductChangeTest, ARecheckComparesEachProductWithItsOwnLastRow) {
    CatalogueEntry raised = Base();
    raised.price = "22.00";
    CatalogueEntry other = Base();
    other.offerId = "2";
    // Id 1 is raised from 20.00 to 22.00, id 2 is unchanged and id 3 has no last row. Id 4 is in
    // the list but was neither stored nor fetched.
    std::map<std::string, CatalogueEntry> last = {{"1", Base()}, {"2", other}};
    std::map<std::string, CatalogueEntry> fresh = {{"1", raised}, {"2", other}};
    CatalogueEntry brandNew = Base();
    brandNew.offerId = "3";
    fresh["3"] = brandNew;
    const catalogue::RecheckOutcome outcome = catalogue::CompareRecheck(
        {{"2", "二"_gbk}, {"1", "一"_gbk}, {"3", "三"_gbk}, {"4", "四"_gbk}}, last, fresh);
    std::vector<std::string> order;
    for (const ProductChange& change : outcome.changes)
        order.push_back(change.offerId);
    // Sorted biggest first: 1 (+10%), 4 (failed), 3 (new), 2 (same), whatever the listed order 2,
    // 1, 3, 4.
    EXPECT_EQ(order, (std::vector<std::string>{"1", "4", "3", "2"}));
    EXPECT_EQ(outcome.changedIds, std::vector<std::string>{"1"});
    // A listed id missing from the fresh fetches is reported as Failed, with its title from the
    // list.
    EXPECT_EQ(outcome.changes[1].status, FetchStatus::Failed); // never fetched this time
    EXPECT_EQ(outcome.changes[1].title, "四"_gbk);
    // 22.00 over 20.00 is +10%.
    EXPECT_NEAR(*outcome.changes[0].pricePercent, 10.0, 1e-9);
}

} // namespace

namespace {

// What a table of the results marks, and the texts of a row: the same the workbook writes.
TEST(ProductChangeTest, TheMarkAndTheRowTextsOfAChange) {
    struct Case {
        const char* name;
        void (*change)(CatalogueEntry&);
        catalogue::ChangeMark mark;
    };
    // Sold out with an unchanged price marks Changed. Delisted and Missing both mark Gone, and a
    // failed fetch marks nothing.
    const Case cases[] = {
        {"same", [](CatalogueEntry&) {}, catalogue::ChangeMark::None},
        {"price up", [](CatalogueEntry& e) { e.price = "25.00"; }, catalogue::ChangeMark::PriceUp},
        {"price down", [](CatalogueEntry& e) { e.price = "9.50"; },
         catalogue::ChangeMark::PriceDown},
        {"same price, sku sold out", [](CatalogueEntry& e) { e.skus[0].stock = "0"; },
         catalogue::ChangeMark::Changed},
        {"delisted", [](CatalogueEntry& e) { e.status = FetchStatus::Delisted; },
         catalogue::ChangeMark::Gone},
        {"missing", [](CatalogueEntry& e) { e.status = FetchStatus::Missing; },
         catalogue::ChangeMark::Gone},
        {"failed", [](CatalogueEntry& e) { e.status = FetchStatus::Failed; },
         catalogue::ChangeMark::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogueEntry now = Base();
        c.change(now);
        EXPECT_EQ(catalogue::MarkOf(catalogue::CompareFetch(Base(), now, "")), c.mark);
    }

    CatalogueEntry raised = Base();
    raised.price = "23.00";
    raised.skus.push_back({"1-c", "绿"_gbk, "16.00", "5"});
    // Thirteen texts: id, title, old 20.00, new 23.00, percent 15.00 (23/20 = 1.15), stock 150 →
    // 155, added SKU, removed and repriced empty, 0 pictures, status, cause.
    EXPECT_EQ(catalogue::ChangeRowTexts(catalogue::CompareFetch(Base(), raised, "")),
              (std::vector<std::string>{"1", "杯"_gbk, "20.00", "23.00", "15.00", "150", "155",
                                        "绿"_gbk, "", "", "0", "正常"_gbk, ""}));
    CatalogueEntry failed = Base();
    failed.status = FetchStatus::Failed;
    failed.failure = "超时"_gbk;
    failed.cause = "等待答复超时"_gbk;
    const auto texts = catalogue::ChangeRowTexts(catalogue::CompareFetch(Base(), failed, ""));
    // Text 11 is the status with the failure in brackets; text 12 is the cause.
    EXPECT_EQ(texts[11], "获取失败（超时）"_gbk);
    EXPECT_EQ(texts[12], "等待答复超时"_gbk);
}

} // namespace
