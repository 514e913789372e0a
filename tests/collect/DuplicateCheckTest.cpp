// Products that come to the list again: one log line each, or left out with 不重复添加, through
// add-to-list of a single product, the listing crawl and the import of a list file.

#include "collect/DuplicateCheck.h"
#include "collect/Collector.h"
#include "collect/ListFile.h"

#include "CollectTestHost.h"
#include "ListingFixtures.h"
#include "support/TempDir.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>

namespace collect {
namespace {

using namespace text::literals;
using testing::PageMap;
using testing::RecordingLog;

// Builds the whole log line expected when a repeat is kept: the id and name go in as given, and
// the line ends in CRLF, so comparisons against log.lines must match spacing and line end byte for
// byte.
std::string Warned(const std::string& id, const std::string& name) {
    return "  列表中已有此宝贝，再次添加：ID " + id + "  " + name + "\r\n";
}

// Same shape as Warned, with the wording the log gets when repeats are left out.
std::string Skipped(const std::string& id, const std::string& name) {
    return "  列表中已有此宝贝，不重复添加：ID " + id + "  " + name + "\r\n";
}

// Reduces rows to their offerId, so which rows came back, and in what order, can be checked in one
// comparison.
std::vector<std::string> Ids(const std::vector<ProductListRow>& rows) {
    std::vector<std::string> ids;
    for (const ProductListRow& row : rows)
        ids.push_back(row.offerId);
    return ids;
}

// Without skipping, all five rows come back in their order and two lines are logged. " 1 " matches
// the listed "1" once trimmed, yet the returned id keeps its spaces while the log shows "1". "b
// again" repeats "b" from the same incoming batch, so incoming rows count against each other as
// well as against the listed ones.
TEST(DuplicateCheck, RepeatsAreToldOfOrLeftOut) {
    // The listed row with an empty id makes no incoming row a repeat.
    const std::vector<ProductListRow> existing = {{"a", "", "", "1"}, {"no id", "", "", ""}};
    const std::vector<ProductListRow> incoming = {
        {"b", "", "", "2"},       {"a again", "", "", " 1 "}, // spaces around an id do not count
        {"c", "", "", ""},        {"d", "", "", ""},          // rows without an id never repeat
        {"b again", "", "", "2"},
    };
    RecordingLog log;
    EXPECT_EQ(Ids(CheckDuplicates(existing, incoming, {false, &log})),
              (std::vector<std::string>{"2", " 1 ", "", "", "2"}));
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{Warned("1", "a again"), Warned("2", "b again")}));

    // Cleared so the next check sees only the lines of the skipping run.
    log.lines.clear();
    // With skipping on, the two repeats are dropped and the other three rows keep their order; the
    // same two rows are logged, now with the skip wording.
    EXPECT_EQ(Ids(CheckDuplicates(existing, incoming, {true, &log})),
              (std::vector<std::string>{"2", "", ""}));
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{Skipped("1", "a again"), Skipped("2", "b again")}));

    // Without a log and without skipping, rows pass as they always did.
    EXPECT_EQ(CheckDuplicates(existing, incoming, {}).size(), incoming.size());
}

// The collector is declared last, so the list, log and pages it is built from already exist when
// the constructor's initializer runs.
struct CollectedTwice : ::testing::Test {
    CollectedTwice() : collector(list, {log, pages}, {}) {}

    ProductList list;
    RecordingLog log;
    PageMap pages;
    Collector collector;
};

// The first add is plain, the second warns and still appends, giving a count of 2; once skipping
// is set, a third add logs a skip and the count stays 2.
TEST_F(CollectedTwice, ASingleProductAddedAgain) {
    const std::string address = "http://d/offer/9.html";
    // The page body holds only a title and an offer_id, the only places the logged name and id can
    // come from.
    pages.pages[address] = "<title>杯子</title>offer_id:\"9\","_gbk;
    collector.addToList(CollectionMode::Single, address);
    collector.addToList(CollectionMode::Single, address);
    EXPECT_EQ(list.count(), 2u); // the list allows it, as it always did
    EXPECT_EQ(log.lines, std::vector<std::string>{Warned("9", "杯子")});

    log.lines.clear();
    collector.setSkipDuplicates(true);
    collector.addToList(CollectionMode::Single, address);
    EXPECT_EQ(list.count(), 2u);
    EXPECT_EQ(log.lines, std::vector<std::string>{Skipped("9", "杯子")});
}

TEST_F(CollectedTwice, ACrawlThatBringsListedProducts) {
    const std::string first = "http://s.1688.com/page/offerlist.htm";
    // One product already listed, one twice on the same page.
    const std::vector<fixtures::Product> products = {
        {"11", "甲", "1.10"}, {"12", "乙", "1.20"}, {"12", "乙", "1.20"}};
    // The first page's page count of 1 makes the crawl read the "?&pageNum=1" address, which
    // serves the same three products.
    pages.pages[first] = "<em class=page-count>1</em>页"_gbk + fixtures::OrdinaryPage(products);
    pages.pages[first + "?&pageNum=1"] = fixtures::OrdinaryPage(products);
    // Listing 11 beforehand makes it a repeat of the list, while the second 12 repeats the first
    // 12 from the same page.
    list.append({"甲"_gbk, "", "x", "11"});
    collector.setSkipDuplicates(true);
    collector.addToList(CollectionMode::Shop, "http://s.1688.com/");

    // The list keeps its earlier 11 and gains a single 12.
    EXPECT_EQ(Ids(list.rows()), (std::vector<std::string>{"11", "12"}));
    const std::vector<std::string> expected = {Skipped("11", "甲"), Skipped("12", "乙"),
                                               "  线程：1  读取成功，成功提取了：  2  个宝贝\r\n"};
    ASSERT_GE(log.lines.size(), 3u);
    // The slice takes the three lines just before the last one: the two skip lines, then the
    // thread's summary.
    EXPECT_EQ(std::vector<std::string>(log.lines.end() - 4, log.lines.end() - 1), expected);
}

// The third line of the file names id 11 again, under another name.
TEST(DuplicateImport, AListFileThatNamesAProductTwice) {
    testing_support::TempDir dir;
    const std::string path = dir.file("list.txt");
    // Fields are split on "||"; the second field becomes the row's id, and the second line leaves
    // one field empty.
    testing_support::WriteFileBytes(path, "甲||11||1.10||http://a\r\n乙||12||||http://b\r\n"
                                          "甲二||11||1.10||http://a\r\n"_gbk);
    ProductList list;
    // This row's id 12 is not reported, because the import replaces the list rather than adding to
    // it.
    list.append({"before", "", "x", "12"}); // the import replaces the list: no repeat of it
    RecordingLog log;
    // Without skipping, all three lines are imported and only the third is logged.
    EXPECT_TRUE(ImportListFile(list, path, {false, &log}).done);
    EXPECT_EQ(Ids(list.rows()), (std::vector<std::string>{"11", "12", "11"}));
    EXPECT_EQ(log.lines, std::vector<std::string>{Warned("11", "甲二")});

    log.lines.clear();
    // The import replaces the list again, so the result is 11 and 12 rather than those added to
    // the three rows already present.
    const ListFileOutcome outcome = ImportListFile(list, path, {true, &log});
    EXPECT_EQ(outcome.message, "已经成功导入宝贝列表！"_gbk);
    EXPECT_EQ(Ids(list.rows()), (std::vector<std::string>{"11", "12"}));
    EXPECT_EQ(log.lines, std::vector<std::string>{Skipped("11", "甲二")});
}

} // namespace
} // namespace collect
