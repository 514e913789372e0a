/*
 * Gives the engine's re-check changes to a Qt view as a read-only table. The constructor turns
 * each header and each row's engine texts from GBK into QStrings once. data then only indexes into
 * them, except the colour roles, which ask the engine for the row's mark each time. A view sorts
 * through SortRole and finds a row's product through OfferIdRole.
 */
#include "gui/recheck/RecheckResultsModel.h"

#include "catalogue/RecheckReport.h"
#include "gui/QtText.h"

#include <QColor>

namespace gui {

RecheckResultsModel::RecheckResultsModel(std::vector<catalogue::ProductChange> changes,
                                         QObject* parent)
    : QAbstractTableModel(parent), changes_(std::move(changes)) {
    // The engine's report headers fix the column count used by columnCount and the bounds check in
    // data.
    for (const std::string& header : catalogue::RecheckReportHeaders())
        headers_.push_back(FromGbk(header));
    texts_.reserve(changes_.size());
    for (const catalogue::ProductChange& change : changes_) {
        std::vector<QString> row;
        for (const std::string& text : catalogue::ChangeRowTexts(change))
            row.push_back(FromGbk(text));
        texts_.push_back(std::move(row));
    }
}

int RecheckResultsModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invisible root has rows, so tree views find no children.
    return parent.isValid() ? 0 : static_cast<int>(changes_.size());
}

int RecheckResultsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(headers_.size());
}

QVariant RecheckResultsModel::MarkColour(catalogue::ChangeMark mark) {
    switch (mark) {
    case catalogue::ChangeMark::PriceUp:
        return QColor(0xFF, 0xC7, 0xC7);
    case catalogue::ChangeMark::PriceDown:
        return QColor(0xC6, 0xEF, 0xCE);
    case catalogue::ChangeMark::Gone:
        return QColor(0xD9, 0xD9, 0xD9);
    case catalogue::ChangeMark::Changed:
        return QColor(0xFF, 0xF2, 0xCC);
    case catalogue::ChangeMark::None:
        break;
    }
    return {};
}

QVariant RecheckResultsModel::data(const QModelIndex& index, int role) const {
    // Out-of-range indexes give an empty value rather than reading past texts_.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const auto row = static_cast<std::size_t>(index.row());
    const QString& text = texts_[row][static_cast<std::size_t>(index.column())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return text;
    case SortRole: {
        // Numbers sort as numbers; an empty cell sorts below every number.
        if (text.isEmpty())
            return QVariant();
        bool number = false;
        // For example, "12.50" gives the number 12.5; a text that does not parse stays a string
        // and sorts as text.
        const double value = text.toDouble(&number);
        return number ? QVariant(value) : QVariant(text);
    }
    case OfferIdRole:
        // Always column 0's text, so a caller may pass an index in any column of the row.
        return texts_[row][0];
    case Qt::BackgroundRole:
        // The mark is worked out from the change on each call, not stored; an unmarked row gets an
        // empty value and the view's default background.
        return MarkColour(catalogue::MarkOf(changes_[row]));
    case Qt::ForegroundRole:
        // Text on the coloured rows stays black, whatever the desktop's theme.
        return catalogue::MarkOf(changes_[row]) == catalogue::ChangeMark::None
                   ? QVariant()
                   : QVariant(QColor(Qt::black));
    default:
        return {};
    }
}

QVariant RecheckResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    return headers_[static_cast<std::size_t>(section)];
}

} // namespace gui
