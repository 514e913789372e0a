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
#include "gui/browser/PageLoaderClient.h"
#include "gui/dialogs/CompletionWindow.h"
#include "simulator/MarketPages.h"
#include "support/LoopbackServer.h"
#include "support/PackageForm.h"
#include "support/Process.h"
#include "text/Gbk.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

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
        if (withBrowser) {
            window_->collectPage()->pageLoader()->setProgram(TALLOWMERE_PAGE_LOADER);
            new gui::CollectionHost(*window_, window_->collectPage()->pageLoader(),
                                    collect::BrowserWait{50, 2, 1, 16});
        } else {
            new gui::CollectionHost(*window_);
        }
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
    // The labels of the one completion window open now.
    QStringList completionTexts() {
        const auto windows = window_->findChildren<gui::CompletionWindow*>();
        if (windows.size() != 1)
            return {QString("%1 completion windows").arg(windows.size())};
        QStringList texts;
        for (const char* name : {"透明标签4", "透明标签2", "透明标签3"})
            texts << windows[0]->findChild<QLabel*>(name)->text();
        return texts;
    }
    void closeCompletionWindows() {
        for (gui::CompletionWindow* window : window_->findChildren<gui::CompletionWindow*>())
            delete window;
    }
    // Products of the simulator's shop put straight into the list.
    void listProducts(int first, int last) {
        for (int n = first; n <= last; ++n) {
            const std::string id = "520000" + std::string(n < 10 ? "0" : "") + std::to_string(n);
            window_->productList().append(
                {"宝贝 "_gbk + id, "", server_->url("/offer/" + id + ".html"), id});
        }
    }
    void setPackagePath(const std::string& name) {
        window_->collectPage()->setDefaultSavePath(
            gui::ToGbk(QString::fromStdString(folder_.file(name))));
    }
    QString log() { return control<gui::OperationLogView>("编辑框2")->toPlainText(); }

    void collectShop() {
        window_->switchMode(4); // 店铺采集
        window_->collectPage()->addressBox()->setText(QString::fromStdString(server_->url("/")));
        click("添加到列表"); // the whole crawl runs inside the click, the window kept alive
    }

    // The simulator's sample list of products whose pictures and words need work, packaged
    // through 开始 into the folder `name` of the test; the package's bytes.
    std::string packageSampleList(const std::string& name) {
        const auto imported = collect::ImportListFile(window_->productList(), TALLOWMERE_TEST_DATA
                                                      "/../../resources/demo/shop-ready.txt");
        if (!imported.done || window_->productList().count() != 4)
            return "the sample list was not imported";
        std::filesystem::create_directories(folder_.file(name));
        setPackagePath(name + "/goods.csv");
        QSignalSpy ended(runs_, &gui::PackageRunHost::ended);
        click("开始");
        if (!ended.wait(30000))
            return "the run did not end";
        closeCompletionWindows();
        return testing_support::ReadFileBytes(folder_.file(name + "/goods.csv"));
    }
    // The bytes of every file below the run's picture folder, in order of their bytes.
    std::vector<std::string> pictureFiles(const std::string& name) {
        std::vector<std::string> files;
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(folder_.file(name + "/goods")))
            if (entry.is_regular_file())
                files.push_back(testing_support::ReadFileBytes(entry.path().string()));
        std::sort(files.begin(), files.end());
        return files;
    }
    // The tab 图片与用词 set through its controls and saved.
    void setPicturesAndWords(int mainSize, bool dropSmall, bool dropDuplicates,
                             bool forbiddenWords) {
        auto* size = control<QComboBox>("主图尺寸");
        size->setCurrentIndex(size->findData(mainSize));
        control<QCheckBox>("去除小图")->setChecked(dropSmall);
        control<QSpinBox>("小图尺寸")->setValue(50);
        control<QCheckBox>("去除重复图片")->setChecked(dropDuplicates);
        control<QCheckBox>("删去禁用词")->setChecked(forbiddenWords);
        gui_tests::MessageRecorder messages;
        click("保存图片与用词");
        QCOMPARE(messages.messages.size(), std::size_t(1));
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
        QSignalSpy triggerClicks(control<QPushButton>("pms"), &QPushButton::clicked);
        click("开始");
        // While it runs, adding to the list and changing the path are off.
        for (const char* name : {"开始", "添加到列表", "添加到列表2"})
            QVERIFY2(!control<QPushButton>(name)->isEnabled(), name);
        QVERIFY(ended.wait(20000));
        for (const char* name : {"开始", "添加到列表", "添加到列表2"})
            QVERIFY2(control<QPushButton>(name)->isEnabled(), name);
        // The end of the run opened the completion window through its trigger, with its counts.
        QCOMPARE(triggerClicks.count(), 1);
        QCOMPARE(completionTexts(),
                 (QStringList{"下载总数： 12", "成功下载： 11", "下载失败： 1"}));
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
        click("暂停按钮");
        click("停止按钮"); // while paused
        QVERIFY(control<QPushButton>("开始")->isEnabled());
        QVERIFY(!control<QPushButton>("停止按钮")->isEnabled());
        QVERIFY(control<QPushButton>("按钮7")->isEnabled()); // 清空 is given back
        // The caption stays as the stop found it.
        QCOMPARE(control<QPushButton>("暂停按钮")->text(), QString("继续"));
        // The stopped run's workers leave at once and nothing of it arrives any more.
        QVERIFY(package::WaitForPackageWorkers(std::chrono::seconds(2)));
        const QString logAtStop = control<gui::OperationLogView>("编辑框2")->toPlainText();
        QTest::qWait(200);
        QCOMPARE(control<gui::OperationLogView>("编辑框2")->toPlainText(), logAtStop);
        QCOMPARE(window_->productList().count(), std::size_t(12));
        QVERIFY(!std::filesystem::exists(folder_.file("goods.csv")));

        // The next run starts unpaused under that caption: its first click continues.
        QSignalSpy ended(runs_, &gui::PackageRunHost::ended);
        click("开始");
        QCOMPARE(control<QPushButton>("暂停按钮")->text(), QString("继续"));
        click("暂停按钮");
        QCOMPARE(control<QPushButton>("暂停按钮")->text(), QString("暂停"));
        QVERIFY(ended.wait(20000));
        QVERIFY(std::filesystem::exists(folder_.file("goods.csv")));
    }

    void theCompletionWindowDuringARunShowsTheRunningCounts() {
        simulator::MarketplaceOptions options;
        options.failingOffers = {"52000002"};
        options.hangingOffers = {"52000006"};
        startWindow(options);
        listProducts(1, 6);
        setPackagePath("goods.csv");

        click("开始");
        // Five products have ended (one refused); the sixth waits for its answer.
        QTRY_VERIFY_WITH_TIMEOUT(control<QStatusBar>("状态条1")->currentMessage().contains(
                                     "已处理 5/6 个宝贝，成功 4 个，失败 1 个"),
                                 10000);
        click("pms");
        QCOMPARE(completionTexts(), (QStringList{"下载总数： 6", "成功下载： 4", "下载失败： 1"}));
        QVERIFY(window_->findChild<gui::CompletionWindow*>()->findChild<QLabel*>("文件写失败") ==
                nullptr);
        click("停止按钮");
    }

    void aClickRefusedDuringACrawlChangesNothing() {
        std::mutex requestsMutex;
        std::vector<std::string> listingRequests;
        server_->server().set_logger(
            [&](const httplib::Request& request, const httplib::Response&) {
                if (request.path.find("/offer/") == std::string::npos) {
                    std::lock_guard lock(requestsMutex);
                    listingRequests.push_back(request.target);
                }
            });
        startWindow({});
        // Category 102: 16 products on two pages of the 旺铺 layout.
        window_->switchMode(3); // 列表采集
        window_->collectPage()->addressBox()->setText(
            QString::fromStdString(server_->url("/page/category-102.htm")));
        // While the first page is read, the user switches to 店铺采集 and then 单个采集, and
        // clicks 添加到列表 each time.
        bool acted = false;
        connect(control<gui::OperationLogView>("编辑框2"), &QPlainTextEdit::textChanged, this, [&] {
            if (acted || !log().contains("正在读取宝贝列表 第：  1 /2"))
                return;
            acted = true;
            QTimer::singleShot(0, this, [&] {
                window_->switchMode(4);
                window_->collectPage()->addressBox()->setText(
                    QString::fromStdString(server_->url("/")));
                click("添加到列表");
                window_->switchMode(2);
                window_->collectPage()->addressBox()->setText(
                    QString::fromStdString(server_->url("/offer/52000001.html")));
                click("添加到列表");
            });
        });
        click("添加到列表");
        QVERIFY(acted);

        // The crawl read its own pages to the end; the clicks added nothing and said so.
        QCOMPARE(window_->productList().count(), std::size_t(16));
        for (std::size_t row = 0; row < 16; ++row)
            QVERIFY(window_->productList().cell(row, 3).rfind("6102", 0) == 0);
        QCOMPARE(log().count("正在采集，请等本次采集完成后再添加！"), 2);
        QVERIFY(log().contains("宝贝下载完成 【共提取了：  16  个宝贝】"));
        server_->stop();
        const std::string pages =
            "/search.htm?&search=y&catId=102&viewType=grid&orderType=_hotsell&pageNum=";
        QCOMPARE(listingRequests,
                 (std::vector<std::string>{"/page/category-102.htm", pages + "1", pages + "2"}));
    }

    void unsavedSettingsApplyAsTheyShould() {
        startWindow({});
        listProducts(1, 2);
        setPackagePath("goods.csv");
        // Not saved: description pictures off (the file has them on) and the Alibaba package.
        control<QCheckBox>("选择框6")->click();
        control<QRadioButton>("单选框1")->click();

        QSignalSpy ended(runs_, &gui::PackageRunHost::ended);
        click("开始");
        QVERIFY(ended.wait(20000));
        // The picture choice applied at once; the package kind is still the one loaded.
        for (const std::string& picture : marketplace_->pictureRequests())
            QVERIFY2(picture.find("desc-") == std::string::npos, picture.c_str());
        QVERIFY(
            testing_support::ReadFileBytes(folder_.file("goods.csv")).rfind("version 1.00", 0) ==
            0);

        // Saved, the package kind applies to the next run.
        control<QRadioButton>("单选框4")->click(); // links removed: nothing more to fill in
        gui_tests::MessageRecorder messages;
        click("按钮4");
        QCOMPARE(messages.messages.size(), std::size_t(1));
        QCOMPARE(messages.messages[0].text, QString("已经保存！"));
        listProducts(1, 2);
        setPackagePath("goods4.csv");
        click("开始");
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 2, 20000);
        QVERIFY(testing_support::ReadFileBytes(folder_.file("goods4.csv")).rfind("\xFF\xFE", 0) ==
                0);
    }

    void picturesAndWordsReadyForTheShopThroughTheTab() {
        startWindow({});
        const std::string before = packageSampleList("off");
        QVERIFY(before.rfind("version 1.00", 0) == 0);
        QVERIFY(!log().contains("含有广告禁用词"));
        QVERIFY(!log().contains("已去除小图或重复图片"));

        setPicturesAndWords(800, true, true, true);
        const std::string ready = packageSampleList("on");
        // Every main picture of the four products is a square JPEG within 3 MB: squared to
        // 800, or a square JPEG that was already small enough.
        const std::regex entry("([0-9a-f]{32}):1:[0-9]:\\|;");
        int mainPictures = 0;
        for (auto it = std::sregex_iterator(ready.begin(), ready.end(), entry);
             it != std::sregex_iterator(); ++it, ++mainPictures) {
            const std::string picture =
                testing_support::ReadFileBytes(folder_.file("on/goods/" + (*it)[1].str() + ".tbi"));
            QVERIFY(picture.rfind("\xFF\xD8", 0) == 0);
            QVERIFY(picture.size() < 3u * 1024 * 1024);
            const auto [width, height] = JpegSize(picture);
            QVERIFY2(width == height && (width == 800 || width == 600),
                     qPrintable(QString("%1 × %2").arg(width).arg(height)));
        }
        QCOMPARE(mainPictures, 4 * 6);
        // One line per product for the dropped description pictures and for the words.
        QCOMPARE(log().count("已去除小图或重复图片 5 张"), 4);
        QVERIFY(log().contains("个宝贝   含有广告禁用词：标题【最、顶级、全国第一】 "
                               "描述【国家级、遥遥领先】"));
        QVERIFY(log().count("含有广告禁用词") >= 4);

        // All off again: the package and its pictures are those written before.
        setPicturesAndWords(0, false, false, false);
        const std::string after = packageSampleList("off-again");
        QVERIFY(testing_support::PackageByForm(after, folder_.file("off-again/goods")) ==
                testing_support::PackageByForm(before, folder_.file("off/goods")));
        QVERIFY(pictureFiles("off-again") == pictureFiles("off"));
        QVERIFY(pictureFiles("on") != pictureFiles("off"));
    }

private:
    // The width and height in a JPEG's frame header, or 0 × 0.
    static std::pair<int, int> JpegSize(const std::string& jpeg) {
        for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
            const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(jpeg[at]); };
            if (byte(i) == 0xFF && (byte(i + 1) & 0xF0) == 0xC0 && byte(i + 1) != 0xC4 &&
                byte(i + 1) != 0xC8 && byte(i + 1) != 0xCC)
                return {(byte(i + 7) << 8) | byte(i + 8), (byte(i + 5) << 8) | byte(i + 6)};
        }
        return {0, 0};
    }

    gui_tests::ProgramFolder folder_;
    std::unique_ptr<testing_support::LoopbackServer> server_;
    std::unique_ptr<simulator::Marketplace> marketplace_;
    std::unique_ptr<gui::MainWindow> window_;
    gui::PackageRunHost* runs_ = nullptr;
};

} // namespace

TALLOWMERE_GUI_TEST_MAIN(RunThroughWindowTest)
#include "RunThroughWindowTest.moc"
