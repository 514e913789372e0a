// The window starts light: with the default settings no browser profile exists and no browser
// helper process runs after start-up, with every page looked at, and after a package run. A
// collection through the hidden page loader runs it in a process of its own, which ends with
// the collection and takes every browser process along; the window's process never starts the
// browser engine for it. The login window (one, modal, even after a double click on 登陆) brings
// the browser engine up in the window's process.
//
// One window for the whole program, in this order: the browser engine, once started, stays.

#include "GuiTestSupport.h"
#include "gui/AddressBox.h"
#include "gui/CollectPage.h"
#include "gui/CollectionHost.h"
#include "gui/OperationLogView.h"
#include "gui/PackageRunHost.h"
#include "gui/QtText.h"
#include "gui/browser/BrowserProfile.h"
#include "gui/browser/LoginBrowserWindow.h"
#include "gui/browser/PageLoaderClient.h"
#include "simulator/LoginPages.h"
#include "simulator/MarketPages.h"
#include "support/LoopbackServer.h"
#include "support/ProcessTree.h"
#include "text/Gbk.h"

#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <unistd.h>

using namespace text::literals;

namespace {

std::vector<pid_t> Helpers() {
    return testing_support::DescendantProcesses(::getpid());
}

} // namespace

class LightWindowTest : public QObject {
    Q_OBJECT

private:
    template <typename T> T* control(const char* name) {
        return window_->findChild<T*>(QString::fromUtf8(name));
    }

private slots:
    void initTestCase() {
        marketplace_.registerRoutes(server_.server());
        simulator::MarketPagesOptions pages;
        pages.shopProducts = 7;
        pages.shopPageSize = 5;
        simulator::RegisterMarketPages(server_.server(), pages);
        simulator::RegisterLoginPages(server_.server());
        // The browser keeps connections open; the server lets them go soon.
        server_.server().set_keep_alive_timeout(1);
        server_.start();

        // The default settings but for the marketplace's hosts: the news and help pages are the
        // program's own.
        gui::ProgramContext context = folder_.context();
        context.server.gateway = server_.hostPort();
        context.server.loginHost = server_.hostPort();
        window_ = std::make_unique<gui::MainWindow>(context);
        gui::TrayIcon::setAvailableForTests(true);
        gui::Startup startup(*window_, {0, false});
        QVERIFY(startup.run());
        // As the program does: the hidden page loader with waiting cycles of a tenth of a
        // second.
        window_->collectPage()->pageLoader()->setProgram(TALLOWMERE_PAGE_LOADER);
        collection_ = new gui::CollectionHost(*window_, window_->collectPage()->pageLoader(),
                                              collect::BrowserWait{20, 5, 1, 16});
        runs_ = new gui::PackageRunHost(*window_);
    }

    void noBrowserAfterStartUpEveryPageAndAPackageRun() {
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        QVERIFY(!gui::SharedBrowserProfileExists());
        QCOMPARE(Helpers().size(), std::size_t(0));

        auto* pages = control<QTabWidget>("高级选择夹1");
        for (int page = 0; page < pages->count(); ++page) {
            pages->setCurrentIndex(page);
            QTest::qWait(50);
        }
        pages->setCurrentIndex(1);

        for (const char* id : {"610000000001", "610000000002", "610000000003"})
            window_->productList().append(
                {std::string("product ") + id, "1.00",
                 std::string("http://detail.1688.com/offer/") + id + ".html", id});
        std::filesystem::create_directories(folder_.file("out"));
        window_->collectPage()->setDefaultSavePath(
            gui::ToGbk(QString::fromStdString(folder_.file("out/goods.csv"))));
        gui_tests::MessageRecorder messages;
        QSignalSpy ended(runs_, &gui::PackageRunHost::ended);
        QTest::mouseClick(control<QPushButton>("开始"), Qt::LeftButton);
        QVERIFY(ended.wait(20000));
        QCOMPARE(window_->productList().count(), std::size_t(0));

        QVERIFY(!gui::SharedBrowserProfileExists());
        QCOMPARE(Helpers().size(), std::size_t(0));
    }

    void collectionRunsItsLoaderAndEndsIt() {
        gui::PageLoaderClient* loader = window_->collectPage()->pageLoader();
        QCOMPARE(loader->processId(), qint64(0));
        // The loader and its browser processes, seen while the collection runs.
        std::vector<pid_t> seen;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            for (pid_t process : Helpers())
                if (std::find(seen.begin(), seen.end(), process) == seen.end())
                    seen.push_back(process);
        });
        watch.start(10);
        window_->switchMode(4); // 店铺采集
        window_->collectPage()->addressBox()->setText(QString::fromStdString(server_.url("/")));
        QTest::mouseClick(control<QPushButton>("添加到列表"), Qt::LeftButton);
        watch.stop();
        QCOMPARE(window_->productList().count(), std::size_t(7));

        QVERIFY(seen.size() > 1); // the loader and at least one browser process
        QCOMPARE(loader->processId(), qint64(0));
        for (pid_t process : seen)
            QTRY_VERIFY_WITH_TIMEOUT(!testing_support::ProcessRuns(process), 10000);
        QVERIFY(!gui::SharedBrowserProfileExists());
    }

    // 停止 clicked as the first listing page's products come in: the collection ends there with
    // one log line, keeps those products and ends its loader.
    void stopEndsACollectionAfterThePageInFlight() {
        window_->productList().clear();
        auto* stop = control<QPushButton>("停止按钮");
        QVERIFY(!stop->isEnabled());
        struct ClickStopOnRows : collect::ProductListObserver {
            QPushButton* stop = nullptr;
            bool enabled = false;
            void rowsAppended(std::size_t, std::size_t) override {
                enabled = stop->isEnabled();
                QTest::mouseClick(stop, Qt::LeftButton);
            }
        } clicker;
        clicker.stop = stop;
        window_->productList().addObserver(&clicker);
        window_->switchMode(4); // 店铺采集
        window_->collectPage()->addressBox()->setText(QString::fromStdString(server_.url("/")));
        QTest::mouseClick(control<QPushButton>("添加到列表"), Qt::LeftButton);
        window_->productList().removeObserver(&clicker);

        QVERIFY(clicker.enabled);
        QCOMPARE(window_->productList().count(), std::size_t(5)); // the first page of two
        const QStringList lines =
            window_->collectPage()->log()->toPlainText().split('\n', Qt::SkipEmptyParts);
        QVERIFY(lines.last().endsWith(
            QStringLiteral("采集已停止，列表中保留了已采集的宝贝，共  5  个宝贝")));
        QCOMPARE(window_->collectPage()->pageLoader()->processId(), qint64(0));
        QVERIFY(!stop->isEnabled());
        QVERIFY(control<QPushButton>("添加到列表")->isEnabled());
    }

    void loginButtonOpensOneModalLoginWindowEvenOnADoubleClick() {
        auto* login = control<QPushButton>("按钮3");
        QVERIFY(login);
        // Both clicks of a double click wait in the queue; the first opens the window, and the
        // second arrives while it is open.
        int clicks = 0; // counted as each click begins: the first one's handler does not return
        connect(login, &QPushButton::released, this, [&clicks] { ++clicks; });
        int opened = 0;
        bool modal = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            const auto windows = window_->findChildren<gui::LoginBrowserWindow*>();
            if (windows.isEmpty())
                return;
            opened = std::max(opened, static_cast<int>(windows.size()));
            // Once the second click has come, the window is closed.
            if (clicks < 2)
                return;
            modal =
                windows.first()->isModal() && QApplication::activeModalWidget() == windows.first();
            for (gui::LoginBrowserWindow* window : windows)
                window->reject();
        });
        watch.start(10);
        QMetaObject::invokeMethod(login, &QPushButton::click, Qt::QueuedConnection);
        QMetaObject::invokeMethod(login, &QPushButton::click, Qt::QueuedConnection);
        QTRY_COMPARE_WITH_TIMEOUT(clicks, 2, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(window_->findChildren<gui::LoginBrowserWindow*>().isEmpty(),
                                 10000);
        watch.stop();
        QCOMPARE(opened, 1);
        QVERIFY(modal);
        QVERIFY(gui::SharedBrowserProfileExists());
    }

    void cleanupTestCase() {
        window_.reset();
        gui::TrayIcon::setAvailableForTests(std::nullopt);
        QVERIFY(package::WaitForPackageWorkers(std::chrono::seconds(5)));
    }

private:
    gui_tests::ProgramFolder folder_;
    simulator::Marketplace marketplace_{simulator::MarketplaceOptions{}};
    testing_support::LoopbackServer server_;
    std::unique_ptr<gui::MainWindow> window_;
    gui::CollectionHost* collection_ = nullptr;
    gui::PackageRunHost* runs_ = nullptr;
};

TALLOWMERE_GUI_TEST_MAIN(LightWindowTest)

#include "LightWindowTest.moc"
