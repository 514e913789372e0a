/*
 * Keeps the rows and a parallel vector of selection flags of the same length, plus a current-row
 * index, and wraps every change in a before/after pair of observer calls. Appends announce the
 * first new position and a count. Removals go through removeRows, which sorts and merges the
 * positions into contiguous ranges that removeRange takes away from the bottom up. Clearing and
 * wholesale replacement go through replaceRows as a reset. Selection changes are announced one row
 * at a time, and the current row moves up or is dropped when rows above it or at it go.
 */
#include "collect/ProductList.h"

#include <algorithm>

namespace collect {

// observers_ is not copied, so the new list starts with no observers.
ProductList::ProductList(const ProductList& other)
    : rows_(other.rows_), selected_(other.selected_), current_(other.current_) {}

// Keeps this list's own observers and tells them of a reset around the copy. Assigning a list to
// itself changes nothing and notifies no one.
ProductList& ProductList::operator=(const ProductList& other) {
    if (this != &other) {
        notify([](ProductListObserver& o) { o.aboutToReset(); });
        rows_ = other.rows_;
        selected_ = other.selected_;
        current_ = other.current_;
        notify([](ProductListObserver& o) { o.reset(); });
    }
    return *this;
}

// Calls each registered observer in the order it was added.
template <typename Call> void ProductList::notify(Call call) {
    for (ProductListObserver* observer : observers_)
        call(*observer);
}

std::size_t ProductList::count() const {
    return rows_.size();
}

// first is the position the new row takes: with 5 rows, first is 5 and count is 1. The new row
// starts unselected.
void ProductList::append(ProductListRow row) {
    const std::size_t first = rows_.size();
    notify([&](ProductListObserver& o) { o.rowsAboutToBeAppended(first, 1); });
    rows_.push_back(std::move(row));
    selected_.push_back(false);
    notify([&](ProductListObserver& o) { o.rowsAppended(first, 1); });
}

// An empty vector returns before any notification.
void ProductList::append(std::vector<ProductListRow> rows) {
    if (rows.empty())
        return;
    const std::size_t first = rows_.size();
    const std::size_t count = rows.size();
    notify([&](ProductListObserver& o) { o.rowsAboutToBeAppended(first, count); });
    rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()),
                 std::make_move_iterator(rows.end()));
    // Adds unselected flags for the new rows only and leaves the existing flags as they were.
    selected_.resize(rows_.size(), false);
    notify([&](ProductListObserver& o) { o.rowsAppended(first, count); });
}

// Unlike cell, at() throws std::out_of_range for a position past the end.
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

// Removes [first, last] inclusive and expects first <= last < count(), which removeRows ensures.
// Current row 6 with 2..4 removed becomes 6 - 3 = 3, current row 3 becomes -1, and current row 1
// stays.
void ProductList::removeRange(std::size_t first, std::size_t last) {
    notify([&](ProductListObserver& o) { o.rowsAboutToBeRemoved(first, last); });
    const auto begin = static_cast<std::ptrdiff_t>(first);
    const auto end = static_cast<std::ptrdiff_t>(last + 1);
    rows_.erase(rows_.begin() + begin, rows_.begin() + end);
    selected_.erase(selected_.begin() + begin, selected_.begin() + end);
    const long low = static_cast<long>(first);
    const long high = static_cast<long>(last);
    if (current_ >= low && current_ <= high)
        current_ = -1;
    else if (current_ > high)
        current_ -= high - low + 1;
    notify([&](ProductListObserver& o) { o.rowsRemoved(first, last); });
}

void ProductList::removeRow(std::size_t index) {
    removeRows({index});
}

// Positions {7, 2, 3, 3, 9} on 8 rows become {2, 3, 7} after the sort, the dedupe and the cut at
// count(). The loop then removes [7, 7] and then [2, 3], so each range is announced with positions
// that are still valid.
void ProductList::removeRows(std::vector<std::size_t> positions) {
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    positions.erase(std::lower_bound(positions.begin(), positions.end(), rows_.size()),
                    positions.end());
    // From the bottom up, one contiguous range at a time, so earlier positions stay valid.
    while (!positions.empty()) {
        const std::size_t last = positions.back();
        std::size_t first = last;
        positions.pop_back();
        while (!positions.empty() && positions.back() + 1 == first) {
            first = positions.back();
            positions.pop_back();
        }
        removeRange(first, last);
    }
}

// Even an empty list gives observers a reset pair, not a removal.
void ProductList::clear() {
    replaceRows({});
}

// Every selection flag is cleared and the current row becomes -1, whatever the new rows are.
void ProductList::replaceRows(std::vector<ProductListRow> rows) {
    notify([](ProductListObserver& o) { o.aboutToReset(); });
    rows_ = std::move(rows);
    selected_.assign(rows_.size(), false);
    current_ = -1;
    notify([](ProductListObserver& o) { o.reset(); });
}

const std::vector<ProductListRow>& ProductList::rows() const {
    return rows_;
}

// Notifies only on a real change; a position past the end is ignored silently.
void ProductList::select(std::size_t index, bool selected) {
    if (index >= selected_.size() || selected_[index] == selected)
        return;
    selected_[index] = selected;
    notify([&](ProductListObserver& o) { o.selectionChanged(index); });
}

bool ProductList::isSelected(std::size_t index) const {
    return index < selected_.size() && selected_[index];
}

// Indices come back in ascending order.
std::vector<std::size_t> ProductList::selectedRows() const {
    std::vector<std::size_t> indices;
    for (std::size_t i = 0; i < selected_.size(); ++i) {
        if (selected_[i])
            indices.push_back(i);
    }
    return indices;
}

// Goes through select, so only the flags that were set produce a selectionChanged, one per row.
void ProductList::clearSelection() {
    for (std::size_t i = 0; i < selected_.size(); ++i)
        select(i, false);
}

void ProductList::deleteSelected() {
    // Rows are dropped by their own position, so rows that share a name with a selected row
    // stay.
    removeRows(selectedRows());
}

long ProductList::currentRow() const {
    return current_;
}

// Anything out of range becomes -1: with 3 rows, 3 and -5 both give -1.
void ProductList::setCurrentRow(long index) {
    current_ = index >= 0 && static_cast<std::size_t>(index) < rows_.size() ? index : -1;
}

// Registering the same observer twice keeps a single entry. The list does not own its observers.
void ProductList::addObserver(ProductListObserver* observer) {
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

// An observer that was never added is simply not found.
void ProductList::removeObserver(ProductListObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

} // namespace collect
