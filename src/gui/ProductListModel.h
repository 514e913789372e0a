#pragma once
// A table model over the engine's product list: it reads the rows where they are and follows
// every change through the list's observer calls, so the view never holds a copy.

#include "collect/ProductList.h"

#include <QAbstractTableModel>

namespace gui {

class ProductListModel : public QAbstractTableModel, private collect::ProductListObserver {
    Q_OBJECT
public:
    static constexpr int kColumnCount = 4;

    explicit ProductListModel(collect::ProductList& list, QObject* parent = nullptr);
    ~ProductListModel() override;

    collect::ProductList& list() { return list_; }

    // True from the list's announcement of a change until the change is done.
    bool listChanging() const { return changing_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

signals:
    // The list's selection flag of `row` changed through the engine.
    void listSelectionChanged(int row);
    // The row count changed (rows appended, removed, cleared or replaced).
    void rowCountChanged(int count);

private:
    void rowsAboutToBeAppended(std::size_t first, std::size_t count) override;
    void rowsAppended(std::size_t first, std::size_t count) override;
    void rowsAboutToBeRemoved(std::size_t first, std::size_t last) override;
    void rowsRemoved(std::size_t first, std::size_t last) override;
    void aboutToReset() override;
    void reset() override;
    void selectionChanged(std::size_t row) override;

    collect::ProductList& list_;
    bool changing_ = false;
};

} // namespace gui
