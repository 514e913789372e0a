// The windowed program end to end against the marketplace simulator: a shop collected through
// 添加到列表 and packaged through 生成数据包 gives the package tallowmere-cli writes for the same
// list; pause, continue and stop through the buttons.

#include "GuiTestSupport.h"
#include "collect/ListFile.h"
#include "gui/AddressBox.h"
#include "gui/CollectPage.h"
#include "gui/CollectionHost.h"
#include "gui/OperationLogView.h"
#include "gui/PackageRunHost.h"
#include "gui/QtText.h"
#include "gui/browser/HiddenPageView.h"
#include "simulator/MarketPages.h"
#include "support/LoopbackServer.h"
#include "support/PackageForm.h"
#include "support/Process.h"
#include "text/Gbk.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>

#include <filesystem>

using namespace text::literals;

namespace {

class RunThroughWindowTest : public QObject {
    Q_OBJECT

private:
    // A program folder whose options point at the simulator, and a window started as the
    // program starts it, with the engine's hosts installed.
    void startWindow(const simulator::MarketplaceOptions& options, bool withBrowser = false) {
        marketplace_ = std::make_unique<simulator::Marketplace>(options);
        marketplace_->registerRoutes(server_->server());
        simulator::MarketPagesOptions pages;
        pages.shopProducts = 12;
        pages.shopPageSize = 5;
        simulator::RegisterMarketPages(server_->server(), pages);
        server_->start();

        std::filesystem::create_directories(folder_.file("options"));
        testing_support::WriteFileBytes(
            ini(), "[DL_PIC]\r\ndownload=真\r\ntaobao_only=假\r\nfall=3\r\nqcl=3\r\n"
                   "[SAVE]\r\ntype=5\r\n[SERVER]\r\npreset=file://"_gbk +
                       std::filesystem::path(folder_.file("x")).parent_path().string() +
                       "\r\ngateway=" + server_->hostPort() + "\r\n");
        gui::ProgramContext context = folder_.context();
        context.server.gateway = server_->hostPort();
        window_ = std::make_unique<gui::MainWindow>(context);
        gui::TrayIcon::setAvailableForTests(true);
        gui::Startup startup(*window_, {0, false});
        QVERIFY(startup.run());
        // With the hidden page loader, waiting cycles of a tenth of a second.
        if (withBrowser)
            new gui::CollectionHost(*window_, window_->collectPage()->pageLoader(),
                                    collect::BrowserWait{50, 2, 1, 16});
        else
            new gui::CollectionHost(*window_);
        runs_ = new gui::PackageRunHost(*window_);
    }
    std::string ini() const { return folder_.file("options/options.ini"); }
    template <typename T> T* control(const char* name) {
        return window_->findChild<T*>(QString::fromUtf8(name));
    }
    void click(const char* name) {
        QPushButton* button = control<QPushButton>(name);
        QVERIFY2(button != nullptr, name);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void collectShop() {
        window_->switchMode(4); // 店铺采集
        window_->collectPage()->addressBox()->setText(QString::fromStdString(server_->url("/")));
        click("添加到列表"); // the whole crawl runs inside the click, the window kept alive
    }

private slots:
    void init() { server_ = std::make_unique<testing_support::LoopbackServer>(); }
    void cleanup() {
        window_.reset();
        if (marketplace_)
            marketplace_->releaseHangingAnswers();
        server_.reset();
        marketplace_.reset();
        gui::TrayIcon::setAvailableForTests(std::nullopt);
        QVERIFY(package::WaitForPackageWorkers(std::chrono::seconds(5)));
    }

    void aShopCollectedAndPackagedInTheWindowEqualsTheHeadlessPackage() {
        simulator::MarketplaceOptions options;
        options.failingOffers = {"52000004"};
        startWindow(options);
        collectShop();
        QCOMPARE(window_->productList().count(), std::size_t(12));
        QVERIFY(control<QStatusBar>("状态条1")->currentMessage().contains("3 / 3"));
        QVERIFY(control<gui::OperationLogView>("编辑框2")->toPlainText().contains(
            "宝贝下载完成 【共提取了：  12  个宝贝】"));

        const std::string listFile = folder_.file("list.txt");
        QVERIFY(collect::ExportListFile(window_->productList(), listFile).done);
        std::filesystem::create_directories(folder_.file("gui"));
        std::filesystem::create_directories(folder_.file("cli"));
        const std::string guiPackage = folder_.file("gui/goods.csv");
        window_->collectPage()->setDefaultSavePath(gui::ToGbk(QString::fromStdString(guiPackage)));

        gui_tests::MessageRecorder messages;
        QSignalSpy ended(runs_, &gui::PackageRunHost::ended);
        click("开始");
        QVERIFY(!control<QPushButton>("开始")->isEnabled());
        QVERIFY(ended.wait(20000));
        QVERIFY(control<QPushButton>("开始")->isEnabled());
        QCOMPARE(window_->productList().count(), std::size_t(1)); // the refused product stays
        QCOMPARE(window_->productList().cell(0, 3), std::string("52000004"));
        QVERIFY(control<QStatusBar>("状态条1")->currentMessage().contains("成功 11 个"));

        const std::string cliPackage = folder_.file("cli/goods.csv");
        const auto cli =
            testing_support::RunProcess(TALLOWMERE_CLI, {"package", "--list", listFile, "--out",
                                                         cliPackage, "--options", ini()});
        QVERIFY2(cli.exitCode == 0, cli.err.c_str());
        const std::string guiBytes = testing_support::PackageByForm(
            testing_support::ReadFileBytes(guiPackage), folder_.file("gui/goods"));
        const std::string cliBytes = testing_support::PackageByForm(
            testing_support::ReadFileBytes(cliPackage), folder_.file("cli/goods"));
        QVERIFY(guiBytes.find("<md5>") != std::string::npos);
        QCOMPARE(guiBytes.size(), cliBytes.size());
        QVERIFY(guiBytes == cliBytes);
    }

    void aShopCollectedThroughTheHiddenBrowserListsWhatTheHeadlessCollectLists() {
        startWindow({}, true);
        collectShop();
        const std::string cliList = folder_.file("cli-list.txt");
        const auto cli = testing_support::RunProcess(
            TALLOWMERE_CLI, {"collect", "--mode", "shop", "--address", server_->url("/"), "--list",
                             cliList, "--options", ini()});
        QVERIFY2(cli.exitCode == 0, cli.err.c_str());
        const std::string guiList = folder_.file("gui-list.txt");
        QVERIFY(collect::ExportListFile(window_->productList(), guiList).done);
        QCOMPARE(window_->productList().count(), std::size_t(12));
        QVERIFY(testing_support::ReadFileBytes(guiList) == testing_support::ReadFileBytes(cliList));
    }

    void pauseContinueAndStopThroughTheButtons() {
        simulator::MarketplaceOptions options;
        options.latencyMs = 100;
        startWindow(options);
        collectShop();
        window_->collectPage()->setDefaultSavePath(
            gui::ToGbk(QString::fromStdString(folder_.file("goods.csv"))));

        click("开始");
        QCOMPARE(control<QPushButton>("暂停按钮")->text(), QString("暂停"));
        click("暂停按钮");
        QCOMPARE(control<QPushButton>("暂停按钮")->text(), QString("继续"));
        click("暂停按钮");
        QCOMPARE(control<QPushButton>("暂停按钮")->text(), QString("暂停"));
        QTRY_VERIFY_WITH_TIMEOUT(
            control<gui::OperationLogView>("编辑框2")->toPlainText().contains("开始下载 第：5/12"),
            5000);
        click("停止按钮");
        QVERIFY(control<QPushButton>("开始")->isEnabled());
        QVERIFY(!control<QPushButton>("停止按钮")->isEnabled());
        QVERIFY(control<QPushButton>("按钮7")->isEnabled()); // 清空 is given back
        // The stopped run's workers leave at once and nothing of it arrives any more.
        QVERIFY(package::WaitForPackageWorkers(std::chrono::seconds(2)));
        const QString logAtStop = control<gui::OperationLogView>("编辑框2")->toPlainText();
        QTest::qWait(200);
        QCOMPARE(control<gui::OperationLogView>("编辑框2")->toPlainText(), logAtStop);
        QCOMPARE(window_->productList().count(), std::size_t(12));
        QVERIFY(!std::filesystem::exists(folder_.file("goods.csv")));
    }

private:
    gui_tests::ProgramFolder folder_;
    std::unique_ptr<testing_support::LoopbackServer> server_;
    std::unique_ptr<simulator::Marketplace> marketplace_;
    std::unique_ptr<gui::MainWindow> window_;
    gui::PackageRunHost* runs_ = nullptr;
};

} // namespace

TALLOWMERE_GUI_TEST_MAIN(RunThroughWindowTest)
#include "RunThroughWindowTest.moc"
