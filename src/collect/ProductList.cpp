#include "collect/ProductList.h"

#include <algorithm>

namespace collect {

std::size_t ProductList::count() const {
    return rows_.size();
}

void ProductList::append(ProductListRow row) {
    rows_.push_back(std::move(row));
    selected_.push_back(false);
}

const ProductListRow& ProductList::row(std::size_t index) const {
    return rows_.at(index);
}

std::string ProductList::cell(std::size_t index, int column) const {
    if (index >= rows_.size())
        return {};
    const ProductListRow& r = rows_[index];
    switch (column) {
    case 0:
        return r.name;
    case 1:
        return r.price;
    case 2:
        return r.address;
    case 3:
        return r.offerId;
    default:
        return {};
    }
}

void ProductList::removeRow(std::size_t index) {
    if (index >= rows_.size())
        return;
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(index));
    selected_.erase(selected_.begin() + static_cast<std::ptrdiff_t>(index));
    const long removed = static_cast<long>(index);
    if (current_ == removed)
        current_ = -1;
    else if (current_ > removed)
        --current_;
}

void ProductList::clear() {
    rows_.clear();
    selected_.clear();
    current_ = -1;
}

void ProductList::replaceRows(std::vector<ProductListRow> rows) {
    rows_ = std::move(rows);
    selected_.assign(rows_.size(), false);
    current_ = -1;
}

const std::vector<ProductListRow>& ProductList::rows() const {
    return rows_;
}

void ProductList::select(std::size_t index, bool selected) {
    if (index < selected_.size())
        selected_[index] = selected;
}

bool ProductList::isSelected(std::size_t index) const {
    return index < selected_.size() && selected_[index];
}

std::vector<std::size_t> ProductList::selectedRows() const {
    std::vector<std::size_t> indices;
    for (std::size_t i = 0; i < selected_.size(); ++i) {
        if (selected_[i])
            indices.push_back(i);
    }
    return indices;
}

void ProductList::clearSelection() {
    std::fill(selected_.begin(), selected_.end(), false);
}

void ProductList::deleteSelected() {
    // Rows are kept or dropped by their own position, so rows that share a name with a
    // selected row stay.
    std::size_t kept = 0;
    long newCurrent = -1;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (selected_[i])
            continue;
        if (static_cast<long>(i) == current_)
            newCurrent = static_cast<long>(kept);
        if (kept != i)
            rows_[kept] = std::move(rows_[i]);
        ++kept;
    }
    rows_.resize(kept);
    selected_.assign(kept, false);
    current_ = newCurrent;
}

long ProductList::currentRow() const {
    return current_;
}

void ProductList::setCurrentRow(long index) {
    current_ = index >= 0 && static_cast<std::size_t>(index) < rows_.size() ? index : -1;
}

} // namespace collect
