#pragma once
// The product list: four text columns (name, price, product address, offer identifier), rows
// appended only, duplicates allowed, a selection of several rows and a current row.
//
// The list belongs to one thread (the user-interface thread in the windowed program). It tells
// its observers of every change as it happens, so a view can follow it without a copy.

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

// Told of every change of the list, before and after it happens. Removals come as contiguous
// ranges [first, last]; a set of rows removed at once arrives as several ranges, the bottom one
// first, so the positions of every range are valid when it arrives.
class ProductListObserver {
public:
    virtual ~ProductListObserver() = default;
    virtual void rowsAboutToBeAppended(std::size_t /*first*/, std::size_t /*count*/) {}
    virtual void rowsAppended(std::size_t /*first*/, std::size_t /*count*/) {}
    virtual void rowsAboutToBeRemoved(std::size_t /*first*/, std::size_t /*last*/) {}
    virtual void rowsRemoved(std::size_t /*first*/, std::size_t /*last*/) {}
    // Every row is replaced (cleared or imported).
    virtual void aboutToReset() {}
    virtual void reset() {}
    // The row's selection flag changed through select().
    virtual void selectionChanged(std::size_t /*row*/) {}
};

class ProductList {
public:
    ProductList() = default;
    // Observers watch one list; a copy starts without them.
    ProductList(const ProductList& other);
    ProductList& operator=(const ProductList& other);

    std::size_t count() const;
    void append(ProductListRow row);
    void append(std::vector<ProductListRow> rows);
    const ProductListRow& row(std::size_t index) const;
    // Column 0..3 of a row; empty text for a row or column that does not exist.
    std::string cell(std::size_t index, int column) const;
    void removeRow(std::size_t index);
    // Removes exactly the rows at these positions (in any order; repeats and positions past the
    // end are ignored).
    void removeRows(std::vector<std::size_t> positions);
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

    void addObserver(ProductListObserver* observer);
    void removeObserver(ProductListObserver* observer);

private:
    void removeRange(std::size_t first, std::size_t last);
    template <typename Call> void notify(Call call);

    std::vector<ProductListRow> rows_;
    std::vector<bool> selected_; // one flag per row
    long current_ = -1;
    std::vector<ProductListObserver*> observers_;
};

} // namespace collect
