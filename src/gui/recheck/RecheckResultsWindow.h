#pragma once
// The results of a re-check in a window of their own: the closing line of counts, the table of
// every product (sortable by any column, the changes coloured), and the buttons 导入变化宝贝
// (the changed products become the list, to package again) and 打开报告 (the workbook, with the
// desktop's program for it). A double click on a product shows its price history.

#include "catalogue/RecheckRun.h"

#include <QDialog>

#include <string>
#include <vector>

class QPushButton;
class QSortFilterProxyModel;
class QTableView;

namespace gui {

class RecheckResultsModel;

class RecheckResultsWindow : public QDialog {
    Q_OBJECT
public:
    // `reportPath`: the workbook written, a native path (empty: none was written);
    // `cataloguePath`: where the price histories are read.
    RecheckResultsWindow(const catalogue::RecheckResult& result, std::string reportPath,
                         std::string cataloguePath, QWidget* parent = nullptr);

    QTableView* table() const { return table_; }
    RecheckResultsModel* model() const { return model_; }
    // Shows the price history of the product in the table's row `row` (as the view shows it).
    void showPriceHistory(int row);

signals:
    // 导入变化宝贝: these products should become the list.
    void importRequested(const std::vector<collect::ProductListRow>& rows);

private:
    void openReport();

    RecheckResultsModel* model_ = nullptr;
    QSortFilterProxyModel* sorted_ = nullptr;
    QTableView* table_ = nullptr;
    QPushButton* importButton_ = nullptr;
    QPushButton* reportButton_ = nullptr;
    const std::vector<collect::ProductListRow> changedRows_;
    const std::string reportPath_;
    const std::string cataloguePath_;
};

} // namespace gui
