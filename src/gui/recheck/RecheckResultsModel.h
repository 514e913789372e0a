#pragma once
// The results of a re-check as a table: the report's columns, one row per product in the
// engine's order (biggest changes first). The view sorts through SortRole, which gives the
// numbers of the price, change, stock and picture columns as numbers. A changed product's row
// is coloured by the engine's mark: price up red, price down green, gone grey, any other change
// yellow, as the report highlights it.

#include "catalogue/ProductChange.h"

#include <QAbstractTableModel>

#include <vector>

namespace gui {

class RecheckResultsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int SortRole = Qt::UserRole;
    // The product id of a row, whatever its column.
    static constexpr int OfferIdRole = Qt::UserRole + 1;

    explicit RecheckResultsModel(std::vector<catalogue::ProductChange> changes,
                                 QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    const catalogue::ProductChange& change(int row) const {
        return changes_[static_cast<std::size_t>(row)];
    }

    // The colour of a mark's rows; none for an unmarked row.
    static QVariant MarkColour(catalogue::ChangeMark mark);

private:
    std::vector<catalogue::ProductChange> changes_;
    std::vector<QString> headers_;
    // The cells' texts, made once: the engine's texts of each row.
    std::vector<std::vector<QString>> texts_;
};

} // namespace gui
