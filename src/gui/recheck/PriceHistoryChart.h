#pragma once
// A product's price at each of its fetches, from the catalogue, as a small line chart: one
// point per fetch that found a price, in time order; fetches that found none (failed, gone)
// leave no point. A product without any price in the catalogue shows a line that says so.

#include "catalogue/Catalogue.h"

#include <QDialog>

#include <vector>

class QChartView;
class QLineSeries;

namespace gui {

class PriceHistoryChart : public QDialog {
    Q_OBJECT
public:
    // `title`: the product's title (GBK).
    PriceHistoryChart(const std::string& offerId, const std::string& title,
                      const std::vector<catalogue::PricePoint>& history, QWidget* parent = nullptr);

    // Reads the product's history from the catalogue file `cataloguePath`, then shows the
    // chart (not modal); it deletes itself when closed.
    static PriceHistoryChart* open(const std::string& cataloguePath, const std::string& offerId,
                                   const std::string& title, QWidget* parent);

    QLineSeries* series() const { return series_; }

private:
    QLineSeries* series_ = nullptr;
};

} // namespace gui
