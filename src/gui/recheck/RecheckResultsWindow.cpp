/*
 * Builds the re-check results dialog. The model holds the changes, a sort proxy sorts them by the
 * model's SortRole, and the table view shows the proxy. Rows picked in the view are mapped back
 * through the proxy before a change is read. The changed rows, the report path and the catalogue
 * path are copied in at construction. The buttons only emit importRequested for the host to act
 * on, or open the report; a double click opens a price chart.
 */
#include "gui/recheck/RecheckResultsWindow.h"

#include "gui/DesktopOpener.h"
#include "gui/QtText.h"
#include "gui/recheck/PriceHistoryChart.h"
#include "gui/recheck/RecheckResultsModel.h"

#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

#include <iterator>

namespace gui {

RecheckResultsWindow::RecheckResultsWindow(const catalogue::RecheckResult& result,
                                           std::string reportPath, std::string cataloguePath,
                                           QWidget* parent)
    : QDialog(parent), changedRows_(result.changedRows), reportPath_(std::move(reportPath)),
      cataloguePath_(std::move(cataloguePath)) {
    setObjectName("复查结果");
    setWindowTitle("复查结果");
    resize(1060, 480);

    auto* counts = new QLabel(FromGbk(catalogue::RecheckClosingLine(result.counts)), this);
    counts->setObjectName("复查统计");

    model_ = new RecheckResultsModel(result.changes, this);
    sorted_ = new QSortFilterProxyModel(this);
    sorted_->setSourceModel(model_);
    // Sorting goes through SortRole, so number columns sort by value, not as text.
    sorted_->setSortRole(RecheckResultsModel::SortRole);
    table_ = new QTableView(this);
    table_->setObjectName("复查结果表");
    table_->setModel(sorted_);
    table_->setSortingEnabled(true);
    // The engine's order (biggest changes first) until the user sorts by a column.
    table_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    // Room for every column but the note, which takes the rest.
    const int widths[] = {100, 190, 56, 56, 64, 56, 56, 70, 70, 70, 56, 130};
    // Only as many columns as the array has get a width; the stretched last section takes the
    // remaining space.
    for (int column = 0; column < static_cast<int>(std::size(widths)); ++column)
        table_->setColumnWidth(column, widths[column]);
    connect(table_, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { showPriceHistory(index.row()); });

    importButton_ = new QPushButton("导入变化宝贝", this);
    importButton_->setObjectName("导入变化宝贝");
    importButton_->setToolTip("用有变化的宝贝替换宝贝列表，以便重新生成数据包");
    // Each button is disabled when it has nothing to act on: no changed products, or no report
    // written.
    importButton_->setEnabled(!changedRows_.empty());
    reportButton_ = new QPushButton("打开报告", this);
    reportButton_->setObjectName("打开复查报告");
    reportButton_->setEnabled(!reportPath_.empty());
    auto* hint = new QLabel("双击宝贝查看价格走势", this);
    connect(importButton_, &QPushButton::clicked, this,
            [this] { emit importRequested(changedRows_); });
    connect(reportButton_, &QPushButton::clicked, this, &RecheckResultsWindow::openReport);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(hint);
    buttons->addStretch();
    buttons->addWidget(importButton_);
    buttons->addWidget(reportButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(counts);
    layout->addWidget(table_);
    layout->addLayout(buttons);
}

void RecheckResultsWindow::showPriceHistory(int row) {
    // Column 0 of the view's row, mapped to the model's row; after sorting the two rows differ.
    const QModelIndex index = sorted_->mapToSource(sorted_->index(row, 0));
    if (!index.isValid())
        return;
    const catalogue::ProductChange& change = model_->change(index.row());
    // The chart is parented to this window and deletes itself when closed, so the returned pointer
    // is not kept.
    PriceHistoryChart::open(cataloguePath_, change.offerId, change.title, this);
}

void RecheckResultsWindow::openReport() {
    // decodeName turns the native path's bytes back into a QString before it becomes a file URL.
    OpenWithDesktop(QUrl::fromLocalFile(QFile::decodeName(reportPath_.c_str())));
}

} // namespace gui
