// 复查 through the window against the marketplace simulator: the list is re-checked on an engine
// thread, the report is written where the user said, and the results table names what the
// simulator's drift changed, coloured by the change and sortable by its columns; a double click
// shows the product's price history from the catalogue as a chart.

#include "GuiTestSupport.h"
#include "catalogue/ProductChange.h"
#include "gui/CollectPage.h"
#include "gui/FileDialog.h"
#include "gui/OperationLogView.h"
#include "gui/PackageRunHost.h"
#include "gui/recheck/PriceHistoryChart.h"
#include "gui/recheck/RecheckHost.h"
#include "gui/recheck/RecheckResultsModel.h"
#include "gui/recheck/RecheckResultsWindow.h"
#include "simulator/Drift.h"
#include "support/LoopbackServer.h"
#include "support/WorkbookReader.h"
#include "text/Gbk.h"

#include <QColor>
#include <QHeaderView>
#include <QLineSeries>
#include <QPushButton>
#include <QTableView>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

using namespace text::literals;

namespace {

constexpr unsigned long long kSeed = 27;

// The simulator, with or without drift, on a server of its own.
struct Market {
    explicit Market(simulator::MarketplaceOptions options = {}) {
        marketplace = std::make_unique<simulator::Marketplace>(options);
        marketplace->registerRoutes(server.server());
        server.start();
    }
    // An answer held back must come before the server can stop.
    ~Market() { marketplace->releaseHangingAnswers(); }
    std::unique_ptr<simulator::Marketplace> marketplace;
    testing_support::LoopbackServer server; // stops before the marketplace its handlers read
};

class RecheckWindowTest : public QObject {
    Q_OBJECT

private:
    // Products the seed's drift changes in each way, and some it leaves alone.
    // Two of each kind but an added SKU and a take-down (their rows are like those of a sold
    // out SKU and a gone product).
    static std::map<std::string, simulator::DriftKind> PickProducts() {
        std::map<std::string, simulator::DriftKind> picked;
        std::map<simulator::DriftKind, int> taken;
        for (long long n = 0; picked.size() < 12 && n < 5000; ++n) {
            const std::string id = std::to_string(630000000000LL + n * 11);
            const simulator::DriftKind kind = simulator::DriftOf(kSeed, id);
            if (kind == simulator::DriftKind::SkuAdded || kind == simulator::DriftKind::Delisted ||
                taken[kind] >= 2)
                continue;
            ++taken[kind];
            picked[id] = kind;
        }
        return picked;
    }

    void startWindow(const Market& market) {
        std::filesystem::create_directories(folder_.file("options"));
        testing_support::WriteFileBytes(
            folder_.file("options/options.ini"),
            "[DL_PIC]\r\ndownload=假\r\n[SAVE]\r\ntype=5\r\n[CATALOGUE]\r\npath="_gbk +
                folder_.file("catalogue.sqlite") + "\r\n");
        gui::ProgramContext context = folder_.context();
        context.server.gateway = market.server.hostPort();
        window_ = std::make_unique<gui::MainWindow>(context);
        gui::TrayIcon::setAvailableForTests(true);
        gui::Startup startup(*window_, {0, false});
        QVERIFY(startup.run());
        new gui::PackageRunHost(*window_);
        host_ = new gui::RecheckHost(*window_);
    }
    QPushButton* button(const char* name) {
        return window_->findChild<QPushButton*>(QString::fromUtf8(name));
    }
    // 复查 with the report to `report`, to its end.
    void recheck(const std::string& report) {
        gui::FileDialog::setTestHook([report](const gui::FileDialogRequest& request) {
            return request.save ? QString::fromStdString(report) : QString();
        });
        QTest::mouseClick(button("复查"), Qt::LeftButton);
        gui::FileDialog::setTestHook(nullptr);
        QVERIFY(host_->running());
        // The window goes on while the engine thread fetches: the list and 复查 are off.
        QVERIFY(!button("复查")->isEnabled());
        QVERIFY(!button("开始")->isEnabled());
        QVERIFY(button("停止按钮")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!host_->running(), 5000);
        QVERIFY(button("复查")->isEnabled());
        QVERIFY(button("开始")->isEnabled());
    }

private slots:
    void cleanup() {
        window_.reset();
        gui::TrayIcon::setAvailableForTests(std::nullopt);
        QVERIFY(package::WaitForPackageWorkers(std::chrono::seconds(5)));
    }

    void theTableShowsWhatTheDriftChangedAndAProductsPriceHistory() {
        const std::map<std::string, simulator::DriftKind> products = PickProducts();
        QCOMPARE(products.size(), std::size_t(12));
        gui_tests::MessageRecorder messages;
        {
            Market before;
            startWindow(before);
            for (const auto& [id, kind] : products)
                window_->productList().append({"宝贝"_gbk + id, "9.90", "", id});
            // Never fetched before: new, nothing changed, and now in the catalogue.
            recheck(folder_.file("first.xlsx"));
            auto* results = host_->resultsWindow();
            QVERIFY(results != nullptr);
            QCOMPARE(results->model()->rowCount(), 12);
            for (int row = 0; row < 12; ++row)
                QVERIFY(!results->model()->change(row).changed);
            results->close();
        }
        simulator::MarketplaceOptions drifted;
        drifted.drift = std::make_shared<simulator::Drift>(kSeed, std::string());
        Market after(drifted);
        window_->context().server.gateway = after.server.hostPort();
        const std::string report = folder_.file("second.xlsx");
        recheck(report);
        QCOMPARE(messages.messages.size(), std::size_t(0));
        QVERIFY(window_->collectPage()->log()->toPlainText().contains(
            "复查完成：共 12 个宝贝，有变化 8 个，下架或无此商品 2 个，获取失败 0 个，新宝贝 0 "
            "个"));
        QVERIFY(testing_support::ReadWorkbook(report).read);

        gui::RecheckResultsWindow* results = host_->resultsWindow();
        QVERIFY(results != nullptr);
        QTableView* table = results->findChild<QTableView*>("复查结果表");
        QVERIFY(table != nullptr);
        const QAbstractItemModel* shown = table->model();
        QCOMPARE(shown->rowCount(), 12);
        QCOMPARE(shown->columnCount(), 13);
        QCOMPARE(shown->headerData(4, Qt::Horizontal).toString(), QString("价格变化%"));

        // Every row as the drift made it, coloured by its change.
        const QColor up =
            gui::RecheckResultsModel::MarkColour(catalogue::ChangeMark::PriceUp).value<QColor>();
        const QColor down =
            gui::RecheckResultsModel::MarkColour(catalogue::ChangeMark::PriceDown).value<QColor>();
        const QColor gone =
            gui::RecheckResultsModel::MarkColour(catalogue::ChangeMark::Gone).value<QColor>();
        std::string raised;
        for (int row = 0; row < shown->rowCount(); ++row) {
            const std::string id = shown->index(row, 0).data().toString().toStdString();
            QVERIFY(products.count(id) == 1);
            const QVariant colour = shown->index(row, 1).data(Qt::BackgroundRole);
            const QString status = shown->index(row, 11).data().toString();
            switch (products.at(id)) {
            case simulator::DriftKind::PriceUp:
                QCOMPARE(colour.value<QColor>(), up);
                QVERIFY(shown->index(row, 4).data(gui::RecheckResultsModel::SortRole).toDouble() >
                        0);
                raised = id;
                break;
            case simulator::DriftKind::PriceDown:
                QCOMPARE(colour.value<QColor>(), down);
                break;
            case simulator::DriftKind::Gone:
                QCOMPARE(colour.value<QColor>(), gone);
                QCOMPARE(status, QString("无此商品"));
                break;
            case simulator::DriftKind::None:
                QVERIFY(!colour.isValid());
                QCOMPARE(status, QString("正常"));
                break;
            default: // sold out, picture replaced: changed at the same price
                QVERIFY(colour.isValid());
                QVERIFY(colour.value<QColor>() != up && colour.value<QColor>() != down);
                break;
            }
        }

        // Sorted by the change in per cent as numbers (as texts, "10.00" would come before
        // "9.00"), both ways.
        auto percentsShown = [&] {
            std::vector<double> percents;
            for (int row = 0; row < shown->rowCount(); ++row)
                if (const QVariant value =
                        shown->index(row, 4).data(gui::RecheckResultsModel::SortRole);
                    value.isValid())
                    percents.push_back(value.toDouble());
            return percents;
        };
        table->horizontalHeader()->setSortIndicator(4, Qt::AscendingOrder);
        const std::vector<double> ascending = percentsShown();
        QCOMPARE(ascending.size(), std::size_t(10)); // all but the two gone
        QVERIFY(std::is_sorted(ascending.begin(), ascending.end()));
        QVERIFY(ascending.front() < 0 && ascending.back() > 0);
        table->horizontalHeader()->setSortIndicator(4, Qt::DescendingOrder);
        const std::vector<double> descending = percentsShown();
        QVERIFY(std::is_sorted(descending.rbegin(), descending.rend()));
        QCOMPARE(descending.front(), ascending.back());

        // A double click on the raised product: its two fetches, the old price and the new.
        int raisedRow = -1;
        for (int row = 0; row < shown->rowCount(); ++row)
            if (shown->index(row, 0).data().toString().toStdString() == raised)
                raisedRow = row;
        QVERIFY(raisedRow >= 0);
        const QModelIndex cell = shown->index(raisedRow, 1);
        table->scrollTo(cell);
        QVERIFY(QTest::qWaitForWindowExposed(results));
        const QPoint point = table->visualRect(cell).center();
        // The view takes a double click on the cell the press before it chose.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, point);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, point);
        auto* chart = results->findChild<gui::PriceHistoryChart*>("价格走势");
        QVERIFY(chart != nullptr);
        QLineSeries* series = chart->series();
        QCOMPARE(series->count(), 2);
        const int sort = gui::RecheckResultsModel::SortRole;
        QCOMPARE(series->at(0).y(), shown->index(raisedRow, 2).data(sort).toDouble());
        QCOMPARE(series->at(1).y(), shown->index(raisedRow, 3).data(sort).toDouble());
        QVERIFY(series->at(0).x() <= series->at(1).x());

        // 导入变化宝贝: the changed products become the list.
        QTest::mouseClick(results->findChild<QPushButton*>("导入变化宝贝"), Qt::LeftButton);
        std::set<std::string> listed;
        for (const collect::ProductListRow& row : window_->productList().rows())
            listed.insert(row.offerId);
        std::set<std::string> changed;
        for (const auto& [id, kind] : products)
            if (kind != simulator::DriftKind::None && kind != simulator::DriftKind::Gone)
                changed.insert(id);
        QCOMPARE(listed, changed);
    }

    // 停止 ends a running re-check: no report, and the controls come back.
    void stopEndsTheRecheckWithoutAReport() {
        simulator::MarketplaceOptions options;
        options.hangingOffers = {"630000000000"};
        Market market(options);
        startWindow(market);
        window_->productList().append({"宝贝"_gbk, "9.90", "", "630000000000"});
        const std::string report = folder_.file("stopped.xlsx");
        gui::FileDialog::setTestHook(
            [report](const gui::FileDialogRequest&) { return QString::fromStdString(report); });
        QTest::mouseClick(button("复查"), Qt::LeftButton);
        gui::FileDialog::setTestHook(nullptr);
        QVERIFY(host_->running());
        QTest::mouseClick(button("停止按钮"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!host_->running(), 5000);
        QVERIFY(!std::filesystem::exists(report));
        QVERIFY(window_->collectPage()->log()->toPlainText().contains("复查已停止，没有写报告"));
        QVERIFY(button("复查")->isEnabled());
        QVERIFY(host_->resultsWindow() == nullptr);
    }

private:
    gui_tests::ProgramFolder folder_;
    std::unique_ptr<gui::MainWindow> window_;
    gui::RecheckHost* host_ = nullptr;
};

} // namespace

TALLOWMERE_GUI_TEST_MAIN(RecheckWindowTest)
#include "RecheckWindowTest.moc"
