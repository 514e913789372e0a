#pragma once
// The product list control 超级列表框1: a report view over ProductListModel with several rows
// selectable at once. The view's selection and current row are kept in step with the engine's
// list both ways: what the user selects is selected in the list, and rows the engine selects
// show as selected.

#include <QTreeView>

namespace gui {

class ProductListModel;

class ProductListView : public QTreeView {
    Q_OBJECT
public:
    explicit ProductListView(ProductListModel& model, QWidget* parent = nullptr);

private:
    void userSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void userCurrentChanged(const QModelIndex& current);
    void showListSelection(int row);
    void followListCurrentRow();

    ProductListModel& model_;
    bool following_ = false; // the view is being brought in line with the list
};

} // namespace gui
