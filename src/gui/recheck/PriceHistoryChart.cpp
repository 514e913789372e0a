/*
 * Plots one offer's price history as a line over fetch time in a dialog. open() reads the history
 * from the catalogue file and shows a non-modal window that deletes itself on close. Prices that
 * do not parse as numbers are skipped, both axes are fitted to the remaining points, and when none
 * remain a label says so.
 */
#include "gui/recheck/PriceHistoryChart.h"

#include "catalogue/RecheckRun.h"
#include "gui/QtText.h"

#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLabel>
#include <QLineSeries>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

namespace gui {

PriceHistoryChart::PriceHistoryChart(const std::string& offerId, const std::string& title,
                                     const std::vector<catalogue::PricePoint>& history,
                                     QWidget* parent)
    : QDialog(parent) {
    setObjectName("价格走势");
    setWindowTitle(QStringLiteral("价格走势 - %1").arg(QString::fromStdString(offerId)));
    resize(520, 320);

    series_ = new QLineSeries;
    series_->setName("价格");
    series_->setPointsVisible(true);
    double low = 0;
    double high = 0;
    // low and high are seeded from the first parsed point, since count() is still 0 before its
    // append.
    for (const catalogue::PricePoint& point : history) {
        bool number = false;
        const double price = QString::fromStdString(point.price).toDouble(&number);
        if (!number)
            continue;
        low = series_->count() == 0 ? price : std::min(low, price);
        high = series_->count() == 0 ? price : std::max(high, price);
        // fetchedAt is taken as seconds and scaled to the milliseconds since the epoch that
        // QDateTimeAxis expects.
        series_->append(static_cast<qreal>(point.fetchedAt) * 1000.0, price);
    }

    auto* chart = new QChart;
    chart->setTitle(FromGbk(title));
    chart->legend()->hide();
    chart->addSeries(series_);
    auto* time = new QDateTimeAxis;
    time->setFormat("MM-dd HH:mm");
    time->setTitleText("获取时间");
    chart->addAxis(time, Qt::AlignBottom);
    series_->attachAxis(time);
    auto* prices = new QValueAxis;
    prices->setTitleText("价格（元）");
    prices->setLabelFormat("%.2f");
    chart->addAxis(prices, Qt::AlignLeft);
    series_->attachAxis(prices);
    if (series_->count() > 0) {
        // A little room above and below, and some when the price never moved.
        const double margin = std::max((high - low) * 0.1, std::max(high * 0.05, 0.5));
        prices->setRange(std::max(0.0, low - margin), high + margin);
        const qint64 first = static_cast<qint64>(series_->at(0).x());
        const qint64 last = static_cast<qint64>(series_->at(series_->count() - 1).x());
        // The pad is a twentieth of the span between the first and last appended points, and at
        // least one hour, so a single point sits centred in a two-hour window.
        const qint64 pad = std::max<qint64>((last - first) / 20, 3600 * 1000);
        time->setRange(QDateTime::fromMSecsSinceEpoch(first - pad),
                       QDateTime::fromMSecsSinceEpoch(last + pad));
    }

    auto* view = new QChartView(chart, this);
    view->setObjectName("价格走势图");
    view->setRenderHint(QPainter::Antialiasing);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view);
    // With no parsed price the axes keep their default ranges, and this label explains the empty
    // chart.
    if (series_->count() == 0) {
        auto* none = new QLabel("商品库中没有这个宝贝的价格记录。", this);
        none->setObjectName("没有价格记录");
        layout->addWidget(none);
    }
}

PriceHistoryChart* PriceHistoryChart::open(const std::string& cataloguePath,
                                           const std::string& offerId, const std::string& title,
                                           QWidget* parent) {
    auto* chart = new PriceHistoryChart(
        offerId, title, catalogue::ReadPriceHistory(cataloguePath, offerId), parent);
    // Closing frees the window, so the returned pointer must not be used after the user closes it.
    chart->setAttribute(Qt::WA_DeleteOnClose);
    chart->show();
    return chart;
}

} // namespace gui
