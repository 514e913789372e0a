/*
 * These tests cover ProductList, an ordered row store with a set of selected positions and a
 * current row. Both follow rows by position when rows are removed. Cells are read by row and
 * column, and positions out of range give empty text. The second group attaches an observer and
 * checks that each append, removal and reset is announced once before and once after the change,
 * with the row count at each moment. Selection changes are announced as well.
 */
#include "collect/ProductList.h"

#include <gtest/gtest.h>

namespace collect {
namespace {

// A row with only a name, for tests where the other fields do not matter.
ProductListRow Named(std::string name) {
    return {std::move(name), "", "", ""};
}

ProductList ListOf(std::initializer_list<ProductListRow> rows) {
    ProductList list;
    for (const ProductListRow& row : rows)
        list.append(row);
    return list;
}

std::vector<std::string> Addresses(const ProductList& list) {
    std::vector<std::string> addresses;
    for (const ProductListRow& row : list.rows())
        addresses.push_back(row.address);
    return addresses;
}

// The columns are 0 name, 1 price, 2 address and 3 offerId. Identical rows are both kept.
TEST(ProductListTest, AppendsRowsInOrderAndAllowsDuplicates) {
    ProductList list;
    EXPECT_EQ(list.count(), 0u);
    list.append({"n", "1.5", "http://a/offer/1.html", "1"});
    list.append({"n", "1.5", "http://a/offer/1.html", "1"});
    list.append(Named("only a name"));
    ASSERT_EQ(list.count(), 3u);
    EXPECT_EQ(list.cell(0, 0), "n");
    EXPECT_EQ(list.cell(0, 1), "1.5");
    EXPECT_EQ(list.cell(0, 2), "http://a/offer/1.html");
    EXPECT_EQ(list.cell(0, 3), "1");
    EXPECT_EQ(list.cell(2, 1), "");
    EXPECT_EQ(list.cell(3, 0), "") << "a row that does not exist";
    EXPECT_EQ(list.cell(0, 4), "") << "a column that does not exist";
    EXPECT_EQ(list.row(1).offerId, "1");
}

// Two rows are named B, and "A" and "a" differ only in case, so a removal matched by name would
// hit the wrong rows. Addresses serve as row identities when checking what is left, and every
// deletion must also empty the selection.
TEST(ProductListTest, DeleteSelectedRemovesExactlyTheSelectedRowsByPosition) {
    struct Case {
        const char* what;
        std::vector<std::size_t> selected;
        std::vector<std::string> left;
    };
    const std::vector<Case> cases = {
        {"only the second of two rows named alike", {2}, {"a0", "b1", "b3"}},
        {"the first of them", {0}, {"b1", "a2", "b3"}},
        {"several rows", {1, 2}, {"a0", "b3"}},
        {"every row", {0, 1, 2, 3}, {}},
        {"nothing selected", {}, {"a0", "b1", "a2", "b3"}},
    };
    for (const Case& c : cases) {
        ProductList list = ListOf({{"A", "", "a0", "0"},
                                   {"B", "", "b1", "1"},
                                   {"a", "", "a2", "2"},
                                   {"B", "", "b3", "3"}});
        for (std::size_t index : c.selected)
            list.select(index);
        list.deleteSelected();
        EXPECT_EQ(Addresses(list), c.left) << c.what;
        EXPECT_TRUE(list.selectedRows().empty()) << c.what;
    }
}

// removeRow(0) shifts the current row from 2 to 1 and the selection {1, 3} to {0, 2}.
// deleteSelected then removes the rows named "1" and "3", leaving "2" at position 0 as the current
// row.
TEST(ProductListTest, SelectionAndCurrentRowFollowRemovals) {
    ProductList list = ListOf({Named("0"), Named("1"), Named("2"), Named("3")});
    list.select(1);
    list.select(3);
    list.select(9); // no such row: ignored
    EXPECT_EQ(list.selectedRows(), (std::vector<std::size_t>{1, 3}));
    list.select(1, false);
    EXPECT_FALSE(list.isSelected(1));
    list.select(1);

    list.setCurrentRow(2);
    list.removeRow(0);
    EXPECT_EQ(list.currentRow(), 1);
    EXPECT_EQ(list.selectedRows(), (std::vector<std::size_t>{0, 2}));

    list.deleteSelected(); // removes "1" and "3"
    ASSERT_EQ(list.count(), 1u);
    EXPECT_EQ(list.cell(0, 0), "2");
    EXPECT_EQ(list.currentRow(), 0);

    list.removeRow(0);
    EXPECT_EQ(list.currentRow(), -1) << "the current row was removed";
    list.removeRow(5); // no such row: nothing happens
    EXPECT_EQ(list.count(), 0u);
    list.setCurrentRow(0);
    EXPECT_EQ(list.currentRow(), -1) << "no row to be current";
}

// replaceRows and clear both drop the selection and reset the current row to -1.
TEST(ProductListTest, ClearAndReplaceDropSelectionAndCurrentRow) {
    ProductList list = ListOf({Named("0"), Named("1")});
    list.select(0);
    list.setCurrentRow(1);
    list.replaceRows({Named("x"), Named("y"), Named("z")});
    EXPECT_EQ(list.count(), 3u);
    EXPECT_TRUE(list.selectedRows().empty());
    EXPECT_EQ(list.currentRow(), -1);
    list.select(2);
    list.clearSelection();
    EXPECT_TRUE(list.selectedRows().empty());
    list.setCurrentRow(2);
    list.clear();
    EXPECT_EQ(list.count(), 0u);
    EXPECT_EQ(list.currentRow(), -1);
}

} // namespace
} // namespace collect

namespace collect {
namespace {

// Writes down every notification with the list's row count at that moment.
class EventLog : public ProductListObserver {
public:
    // Holds a reference to the list so each event records the count at that moment, which tells a
    // before-notice from an after-notice.
    explicit EventLog(const ProductList& list) : list_(list) {}
    void rowsAboutToBeAppended(std::size_t first, std::size_t count) override {
        add("before append " + std::to_string(first) + "+" + std::to_string(count));
    }
    void rowsAppended(std::size_t first, std::size_t count) override {
        add("append " + std::to_string(first) + "+" + std::to_string(count));
    }
    void rowsAboutToBeRemoved(std::size_t first, std::size_t last) override {
        add("before remove " + std::to_string(first) + "-" + std::to_string(last));
    }
    void rowsRemoved(std::size_t first, std::size_t last) override {
        add("remove " + std::to_string(first) + "-" + std::to_string(last));
    }
    void aboutToReset() override { add("before reset"); }
    void reset() override { add("reset"); }
    void selectionChanged(std::size_t row) override { add("select " + std::to_string(row)); }
    std::vector<std::string> events;

private:
    void add(const std::string& event) {
        events.push_back(event + " @" + std::to_string(list_.count()));
    }
    const ProductList& list_;
};

// removeRows({5, 1, 4, 2, 2, 99}) drops the repeat and the row past the end, then removes the
// contiguous ranges from the bottom up. First 4-5 goes, taking the count from 6 to 4, then 1-2,
// taking it from 4 to 2. An empty append and a repeated select send nothing, and clear is
// announced as a reset. After the observer is removed, the log stays at its 11 events.
TEST(ProductListObserverTest, EveryChangeIsToldBeforeAndAfterItHappens) {
    ProductList list;
    EventLog log(list);
    list.addObserver(&log);
    list.append(Named("a"));
    list.append({Named("b"), Named("c"), Named("d"), Named("e"), Named("f")});
    list.append(std::vector<ProductListRow>{}); // nothing to tell
    list.select(1);
    list.select(1); // no change
    // Rows 1, 2, 4 and 5 (and repeats, and a row past the end): from the bottom up, one range
    // at a time, so every range's positions hold when it arrives.
    list.removeRows({5, 1, 4, 2, 2, 99});
    list.clear();
    EXPECT_EQ(log.events,
              (std::vector<std::string>{
                  "before append 0+1 @0", "append 0+1 @1", "before append 1+5 @1", "append 1+5 @6",
                  "select 1 @6", "before remove 4-5 @6", "remove 4-5 @4", "before remove 1-2 @4",
                  "remove 1-2 @2", "before reset @2", "reset @0"}));
    ASSERT_EQ(list.count(), 0u);

    list.removeObserver(&log);
    list.append(Named("g"));
    EXPECT_EQ(log.events.size(), 11u);
}

// The current row "c" moves from 3 to 1 when rows 0 and 2 go. The selection of row 0 vanishes with
// the row, and removing the current row sets it to -1.
TEST(ProductListObserverTest, RemovingRowsByPositionKeepsTheOthersAndTheCurrentRow) {
    ProductList list = ListOf({Named("a"), Named("b"), Named("a"), Named("c"), Named("d")});
    list.setCurrentRow(3);
    list.select(0);
    list.removeRows({0, 2});
    std::vector<std::string> names;
    for (const ProductListRow& row : list.rows())
        names.push_back(row.name);
    EXPECT_EQ(names, (std::vector<std::string>{"b", "c", "d"}));
    EXPECT_EQ(list.currentRow(), 1);
    EXPECT_TRUE(list.selectedRows().empty());
    list.removeRows({1});
    EXPECT_EQ(list.currentRow(), -1);
}

} // namespace
} // namespace collect
