#pragma once
// The product list: four text columns (name, price, product address, offer identifier), rows
// appended only, duplicates allowed, a selection of several rows and a current row.

#include <cstddef>
#include <string>
#include <vector>

namespace collect {

struct ProductListRow {
    std::string name;    // column 0 "名称"
    std::string price;   // column 1 "价格"
    std::string address; // column 2 "宝贝地址"
    std::string offerId; // column 3 "ID"
};

class ProductList {
public:
    std::size_t count() const;
    void append(ProductListRow row);
    const ProductListRow& row(std::size_t index) const;
    // Column 0..3 of a row; empty text for a row or column that does not exist.
    std::string cell(std::size_t index, int column) const;
    void removeRow(std::size_t index);
    void clear();
    // Replaces every row at once (an import that succeeded).
    void replaceRows(std::vector<ProductListRow> rows);
    const std::vector<ProductListRow>& rows() const;

    void select(std::size_t index, bool selected = true);
    bool isSelected(std::size_t index) const;
    std::vector<std::size_t> selectedRows() const;
    void clearSelection();
    // Removes exactly the selected rows, by position.
    void deleteSelected();

    // The current (focused) row; -1 when there is none.
    long currentRow() const;
    void setCurrentRow(long index);

private:
    std::vector<ProductListRow> rows_;
    std::vector<bool> selected_; // one flag per row
    long current_ = -1;
};

} // namespace collect
