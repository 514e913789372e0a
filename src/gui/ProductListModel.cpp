/*
 * Adapts the engine's product list to a Qt table model without copying rows. data() reads each
 * cell straight from the list and turns its GBK text into a QString. The list's observer calls
 * bracket every change with Qt's matching begin and end calls, so attached views update. changing_
 * is set from each announcement until the change is done, which lets listeners tell Qt's own
 * selection moves apart from the user's. Once a change completes, rowCountChanged carries the new
 * count.
 */
#include "gui/ProductListModel.h"

#include "gui/QtText.h"

namespace gui {

namespace {

const char* const kHeaders[ProductListModel::kColumnCount] = {"名称", "价格", "宝贝地址", "ID"};

} // namespace

ProductListModel::ProductListModel(collect::ProductList& list, QObject* parent)
    : QAbstractTableModel(parent), list_(list) {
    list_.addObserver(this);
}

ProductListModel::~ProductListModel() {
    list_.removeObserver(this);
}

int ProductListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat, so any valid parent has no children and only the invisible root reports
    // rows.
    return parent.isValid() ? 0 : static_cast<int>(list_.count());
}

int ProductListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant ProductListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    // The row and column go to the list unchanged, and the GBK cell text is converted for display.
    return FromGbk(list_.cell(static_cast<std::size_t>(index.row()), index.column()));
}

QVariant ProductListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        section >= kColumnCount)
        return {};
    return QString(kHeaders[section]);
}

void ProductListModel::rowsAboutToBeAppended(std::size_t first, std::size_t count) {
    changing_ = true;
    // Qt wants an inclusive last row: first 5 with count 3 gives rows 5 to 7.
    beginInsertRows({}, static_cast<int>(first), static_cast<int>(first + count - 1));
}

void ProductListModel::rowsAppended(std::size_t, std::size_t) {
    endInsertRows();
    changing_ = false;
    // This comes after endInsertRows, so rowCount() already includes the new rows.
    emit rowCountChanged(rowCount());
}

void ProductListModel::rowsAboutToBeRemoved(std::size_t first, std::size_t last) {
    changing_ = true;
    // The list already passes an inclusive last row, so it goes to Qt as it is.
    beginRemoveRows({}, static_cast<int>(first), static_cast<int>(last));
}

void ProductListModel::rowsRemoved(std::size_t, std::size_t) {
    endRemoveRows();
    changing_ = false;
    emit rowCountChanged(rowCount());
}

void ProductListModel::aboutToReset() {
    changing_ = true;
    beginResetModel();
}

void ProductListModel::reset() {
    endResetModel();
    changing_ = false;
    emit rowCountChanged(rowCount());
}

// The view reacts to this by reading the row's flag from the list.
void ProductListModel::selectionChanged(std::size_t row) {
    emit listSelectionChanged(static_cast<int>(row));
}

} // namespace gui
