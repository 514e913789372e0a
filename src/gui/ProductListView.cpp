/*
 * Sets up a QTreeView as a flat, row-selecting, read-only list with fixed column widths and a
 * custom context menu. Selection and the current row are synced both ways. Changes the user makes
 * go into the list through select and setCurrentRow, and the list's selection notices and count
 * changes are applied back to the view's selection model. following_ is set while one direction is
 * being applied, so the echo it causes in the other direction is ignored. The model's
 * listChanging() suppresses the moves Qt makes on its own while rows are inserted or removed.
 */
#include "gui/ProductListView.h"

#include "gui/ProductListModel.h"

#include <QHeaderView>

namespace gui {

namespace {

// The widths of 价格, 宝贝地址 and ID; 名称 takes the rest of the view, so that every column
// fits and no row scrolls sideways.
const int kColumnWidths[ProductListModel::kColumnCount] = {0, 64, 150, 100};

} // namespace

ProductListView::ProductListView(ProductListModel& model, QWidget* parent)
    : QTreeView(parent), model_(model) {
    setObjectName("超级列表框1");
    // setModel must come before the connections below, because selectionModel() is created by it.
    setModel(&model_);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setContextMenuPolicy(Qt::CustomContextMenu);
    header()->setStretchLastSection(false);
    // With last-section stretching off, the name column takes whatever width columns 1 to 3 leave.
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Columns 1 to 3 get fixed widths of 64, 150 and 100 pixels.
    for (int column = 1; column < ProductListModel::kColumnCount; ++column)
        setColumnWidth(column, kColumnWidths[column]);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ProductListView::userSelectionChanged);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            &ProductListView::userCurrentChanged);
    connect(&model_, &ProductListModel::listSelectionChanged, this,
            &ProductListView::showListSelection);
    connect(&model_, &ProductListModel::rowCountChanged, this,
            &ProductListView::followListCurrentRow);
}

void ProductListView::userSelectionChanged(const QItemSelection& selected,
                                           const QItemSelection& deselected) {
    // While rows go or come, Qt moves its selection on its own; the list does the same.
    if (following_ || model_.listChanging())
        return;
    // Each list.select below may come back as listSelectionChanged, and showListSelection drops it
    // while this flag is set.
    following_ = true;
    collect::ProductList& list = model_.list();
    // Ranges are inclusive: a range from row 2 to row 4 calls select for rows 2, 3 and 4.
    for (const QItemSelectionRange& range : deselected)
        for (int row = range.top(); row <= range.bottom(); ++row)
            list.select(static_cast<std::size_t>(row), false);
    for (const QItemSelectionRange& range : selected)
        for (int row = range.top(); row <= range.bottom(); ++row)
            list.select(static_cast<std::size_t>(row), true);
    following_ = false;
}

void ProductListView::userCurrentChanged(const QModelIndex& current) {
    if (following_ || model_.listChanging())
        return;
    // An invalid index clears the list's current row with -1.
    model_.list().setCurrentRow(current.isValid() ? current.row() : -1);
}

void ProductListView::showListSelection(int row) {
    if (following_)
        return;
    following_ = true;
    // The list's flag is read and applied, not toggled, so the view always ends up matching the
    // list.
    const bool selected = model_.list().isSelected(static_cast<std::size_t>(row));
    // Rows widens the change from column 0 to the whole row.
    selectionModel()->select(model_.index(row, 0), (selected ? QItemSelectionModel::Select
                                                             : QItemSelectionModel::Deselect) |
                                                       QItemSelectionModel::Rows);
    following_ = false;
}

void ProductListView::followListCurrentRow() {
    // This runs after every count change; the flag stops the currentChanged from setCurrentIndex
    // being written back to the list.
    following_ = true;
    const long row = model_.list().currentRow();
    const QModelIndex index = row < 0 ? QModelIndex() : model_.index(static_cast<int>(row), 0);
    if (selectionModel()->currentIndex() != index)
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    following_ = false;
}

} // namespace gui
