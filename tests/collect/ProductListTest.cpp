#include "collect/ProductList.h"

#include <gtest/gtest.h>

namespace collect {
namespace {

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
