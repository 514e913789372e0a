// The start-up sequence against the simulator's preset service: the splash's texts and
// progress in order, then the main window; and the end of the program when no credential
// comes.

#include "GuiTestSupport.h"
#include "gui/NavigationBar.h"
#include "gui/dialogs/FirstStartDialog.h"
#include "gui/dialogs/SplashWindow.h"
#include "simulator/Marketplace.h"
#include "support/LoopbackServer.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <sched.h>
#include <thread>

namespace {

// Snapshot of the splash at the end of one step: the step number, the text of 透明标签1, and the value
// of 进度条1.
struct SplashState {
    int step;
    QString status;
    int progress;
};

// Every step's end as the splash and the main window show it.
struct StepRecorder {
    StepRecorder(gui::Startup& startup, gui::MainWindow& window) {
        QObject::connect(&startup, &gui::Startup::stepDone, [&, this](int step) {
            if (gui::SplashWindow* splash = startup.splash()) {
                // The progress bar's valueChanged is connected once, at step 2, so progressValues
                // holds every value set after that. In the preset-service run those values are 65,
                // 85, 100.
                if (step == 2)
                    QObject::connect(splash->findChild<QProgressBar*>("进度条1"),
                                     &QProgressBar::valueChanged,
                                     [this](int value) { progressValues.push_back(value); });
                // States are recorded only while the splash exists.
                states.push_back({step, splash->findChild<QLabel*>("透明标签1")->text(),
                                  splash->findChild<QProgressBar*>("进度条1")->value()});
            } else if (step > 2) {
                // Steps up to 2 without a splash are not counted, so splashGoneAt marks only the
                // steps after the splash has closed.
                splashGoneAt.push_back(step);
            }
            // Records every step at whose end the main window is already visible.
            if (window.isVisible())
                windowVisibleAt.push_back(step);
        });
    }
    std::vector<SplashState> states;
    std::vector<int> progressValues;
    std::vector<int> splashGoneAt;
    std::vector<int> windowVisibleAt;
};

// The CPUs a thread of this process may run on.
std::vector<int> Processors(pid_t task) {
    // sched_getaffinity with task 0 reads the calling thread. Thread ids taken from
    // /proc/self/task read that particular thread.
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    // When the call fails the result is an empty list, which the callers' assertions then reject.
    if (sched_getaffinity(task, sizeof set, &set) != 0)
        return cpus;
    // All CPU_SETSIZE positions are scanned in ascending order, so the list comes back sorted.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set))
            cpus.push_back(cpu);
    return cpus;
}

} // namespace

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    // Forces the tray icon to be available, so the tray assertions do not depend on the host
    // desktop. cleanup clears the override after each test.
    void init() { gui::TrayIcon::setAvailableForTests(true); }
    void cleanup() { gui::TrayIcon::setAvailableForTests(std::nullopt); }

    void startsAgainstThePresetService() {
        simulator::Marketplace marketplace{simulator::MarketplaceOptions{}};
        testing_support::LoopbackServer server;
        // Routes are registered before start so the server answers from its first request.
        marketplace.registerRoutes(server.server());
        server.start();
        gui_tests::ProgramFolder folder;
        gui::MainWindow window(folder.context(server.url("")));
        // The second option is true only in the processor-binding test.
        gui::Startup startup(window, {0, false});
        StepRecorder record(startup, window);
        gui_tests::MessageRecorder messages;

        QVERIFY(startup.run());

        QVERIFY(messages.messages.empty());
        QCOMPARE(record.progressValues, (std::vector<int>{65, 85, 100}));
        QVERIFY(record.states.size() >= 4);
        // At the end of step 3 the progress is still 0. It reads 65 only at the end of step 4, the
        // first value seen after the connection made at step 2.
        QCOMPARE(record.states[1].step, 3);
        QCOMPARE(record.states[1].status, QString("正在连接服务器--"));
        QCOMPARE(record.states[1].progress, 0);
        QCOMPARE(record.states[2].step, 4);
        QCOMPARE(record.states[2].status, QString("正在加载预定信息--"));
        QCOMPARE(record.states[2].progress, 65);
        // The splash has closed before the main window shows.
        QCOMPARE(record.splashGoneAt.front(), 14);
        // The window becomes visible at step 15, one step after the splash was found gone at step
        // 14.
        QCOMPARE(record.windowVisibleAt.front(), 15);
        QVERIFY(startup.splash() == nullptr);

        QVERIFY(window.isVisible());
        // The simulator's preset document with default options yields three credentials.
        QCOMPARE(window.context().credentials.size(), 3u);
        QCOMPARE(window.context().credentials[0].appKey, std::string("7100231"));
        QCOMPARE(window.context().credentials[0].appSecret, std::string("c7e5a1f09b3d"));
        const QString path = window.findChild<QLineEdit*>("编辑框3")->text();
        // The package directory is escaped so that any regex characters in the temporary path
        // match literally. "aliT10.csv" passes, while "aliT05.csv" fails because of the leading
        // zero.
        QVERIFY2(QRegularExpression("^" +
                                    QRegularExpression::escape(QString::fromStdString(
                                        folder.context().places.packageDirectory)) +
                                    "/aliT[1-9][0-9]*\\.csv$")
                     .match(path)
                     .hasMatch(),
                 qPrintable(path));
        auto* bar = window.findChild<gui::NavigationBar*>("NavigationBar");
        QVERIFY(bar != nullptr);
        QCOMPARE(bar->itemCount(), 7);
        QCOMPARE(bar->selectedIndex(), 1);
        QCOMPARE(bar->parentWidget()->objectName(), QString("透明标签3"));
        QVERIFY(window.trayIcon() != nullptr);
        QVERIFY(window.trayIcon()->isVisible());
        QCOMPARE(window.trayIcon()->toolTip(), QString("Tallowmere V2.15"));
        QVERIFY(!window.findChild<QTabWidget*>("高级选择夹1")->tabBar()->isVisible());
        QCOMPARE(window.findChild<QTabWidget*>("高级选择夹1")->height(), 466);
        // The window's height is 625 less the title bar height.
        QCOMPARE(window.size(), QSize(703, 625 - gui::MainWindow::kTitleBarHeight));
        // A QTimer named 内存_优化 must be running with a period of 3000 ms.
        auto* trim = window.findChild<QTimer*>("内存_优化");
        QVERIFY(trim != nullptr);
        QVERIFY(trim->isActive());
        QCOMPARE(trim->interval(), 3000);
    }

    // An installed program: its package folder is made in the user's documents when it is
    // proposed; without a home folder it says so, proposes no package path and starts anyway.
    void anInstalledProgramUsesTheUsersFolders() {
        testing_support::TempDir home;
        const std::string documents = home.file("文档");
        const app::UserFolders user = {home.path().string(), home.file(".config"),
                                       home.file(".local/share"), home.file(".cache"), documents};
        gui_tests::ProgramFolder folder;
        // The same program folder runs twice: first with full user folders, then with an empty
        // UserFolders, which stands for an unknown home.
        for (const bool homeKnown : {true, false}) {
            gui::ProgramContext context = folder.context();
            context.places = app::DecideFilePlaces(folder.file("bin"), false,
                                                   homeKnown ? user : app::UserFolders{});
            gui::MainWindow window(context);
            gui::Startup startup(window, {0, false});
            gui_tests::MessageRecorder messages;

            QVERIFY(startup.run());

            const QString path = window.findChild<QLineEdit*>("编辑框3")->text();
            if (homeKnown) {
                QVERIFY(messages.messages.empty());
                // The Tallowmere folder under the documents folder exists after start-up, and the
                // proposed path begins in it.
                QVERIFY(std::filesystem::is_directory(documents + "/Tallowmere"));
                QVERIFY2(path.startsWith(QString::fromStdString(documents) + "/Tallowmere/aliT"),
                         qPrintable(path));
            } else {
                QCOMPARE(messages.messages.size(), 1u);
                QCOMPARE(
                    messages.messages[0].text,
                    QString("找不到当前用户的主文件夹（HOME 未设置），程序的设置和文件无法保存。"));
                QCOMPARE(messages.messages[0].title, QString("提示"));
                // Without a home the user gets one notice and the path box stays empty, yet the
                // window is still shown below.
                QCOMPARE(path, QString());
            }
            QVERIFY(window.isVisible());
        }
    }

    // When no credential comes the user is asked for their own app's keys, told what failed;
    // declining ends the program as before.
    void noCredentialEndsTheProgram_data() {
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("problem"); // %1 stands for the document's address
        // refused: the server is stopped after its address has been taken. garbage: HTML sent as
        // text/xml. empty: a presets element with no entries. unset: the preset address is
        // cleared.
        QTest::newRow("service unreachable")
            << "refused"
            << "读不到预定信息 %1：地址连不上，或文件不存在、是空的。";
        QTest::newRow("answer is not XML") << "garbage"
                                           << "预定信息 %1 不是有效的 XML 文档。";
        QTest::newRow("document without entries") << "empty"
                                                  << "预定信息 %1 中没有任何密钥。";
        QTest::newRow("no preset address")
            << "unset"
            << "还没有设置开放平台应用的密钥（设置文件中没有预定信息的地址）。";
    }

    void noCredentialEndsTheProgram() {
        QFETCH(QString, service);
        QFETCH(QString, problem);
        gui_tests::ProgramFolder folder;
        std::string preset;
        testing_support::LoopbackServer server;
        // The route answers both the garbage and empty cases. In the refused case it is never
        // reached, and in the unset case it is never asked.
        server.server().Get("/logo.xml", [&](const httplib::Request&, httplib::Response& answer) {
            answer.set_content(service == "empty" ? "<?xml version=\"1.0\"?><presets/>"
                                                  : "<html><body>维护中</body>",
                               "text/xml");
        });
        server.start();
        // The address is taken before stopping, so the context still points at a port where
        // nothing listens.
        preset = server.url("");
        if (service == "refused")
            server.stop(); // nothing listens on the port any more
        gui::ProgramContext context = folder.context(preset);
        if (service == "unset")
            context.server.preset.clear();

        gui::MainWindow window(context);
        gui::Startup startup(window, {0, false});
        StepRecorder record(startup, window);
        gui_tests::MessageRecorder messages;
        QString splashStatusAtMessage;
        // Reads the splash label at the moment the message is raised, which requires the splash to
        // still exist then.
        messages.onMessage = [&](const QString&, const QString&) {
            splashStatusAtMessage = startup.splash()->findChild<QLabel*>("透明标签1")->text();
        };

        QString asked, splashWhileAsked;
        // The hook stands in for the user. It records the problem text and the splash status, then
        // clicks cancel, so run() must return false.
        gui::FirstStartDialog::setTestHook([&](gui::FirstStartDialog& dialog) {
            asked = dialog.findChild<QLabel*>("presetProblem")->text();
            splashWhileAsked = startup.splash()->findChild<QLabel*>("透明标签1")->text();
            dialog.findChild<QPushButton*>("cancelButton")->click();
        });
        QVERIFY(!startup.run());
        gui::FirstStartDialog::setTestHook({});

        // %1 becomes the preset address plus "/logo.xml"; the "unset" row has no %1 and is left as
        // it is.
        if (problem.contains("%1"))
            problem = problem.arg(QString::fromStdString(preset + "/logo.xml"));
        QCOMPARE(asked, problem);
        QCOMPARE(splashWhileAsked, QString("请填写开放平台应用的密钥--"));
        QCOMPARE(messages.messages.size(), 1u);
        QCOMPARE(messages.messages[0].text, QString("预定信息 加载失败，请重新启动--"));
        QCOMPARE(messages.messages[0].title, QString("提示"));
        QCOMPARE(splashStatusAtMessage, QString("预定信息 加载失败，请重新启动--"));
        // Start-up stops at step 5, and neither the window nor the splash remains.
        QCOMPARE(record.states.back().step, 5);
        QVERIFY(record.windowVisibleAt.empty());
        QVERIFY(!window.isVisible());
        QVERIFY(startup.splash() == nullptr);
    }

    void aSlowPresetServiceLeavesTheSplashAlive() {
        simulator::Marketplace marketplace{simulator::MarketplaceOptions{}};
        testing_support::LoopbackServer server;
        server.server().Get("/logo.xml", [&](const httplib::Request&, httplib::Response& answer) {
            // The 700 ms delay gives the 20 ms timer room for about 35 ticks, but only if events
            // keep being processed during the fetch.
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            answer.set_content(marketplace.presetDocument(), "text/xml");
        });
        server.start();
        gui_tests::ProgramFolder folder;
        gui::MainWindow window(folder.context(server.url("")));
        gui::Startup startup(window, {0, false});

        // Timer ticks while the preset document is awaited: the event loop keeps running.
        int ticks = 0;
        bool loading = false;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] { ticks += loading ? 1 : 0; });
        timer.start(20);
        // loading is true only between the end of step 4 and the end of the next step, the stretch
        // where the slow document is fetched.
        QObject::connect(&startup, &gui::Startup::stepDone, [&](int step) { loading = step == 4; });
        QVERIFY(startup.run());
        QVERIFY(ticks > 0);
        QCOMPARE(window.context().credentials.size(), 3u);
    }

    // Last: it binds this test program to one processor.
    void bindsEveryThreadToTheFirstProcessor() {
        // Taken before binding, this is the set the first processor is picked from.
        const std::vector<int> allowed = Processors(0);
        QVERIFY(!allowed.empty());
        // A thread that runs through the start-up keeps its own binding until it is bound.
        std::atomic<bool> stop{false};
        // This thread exists before start-up, so binding must reach threads that are already
        // running and not only new ones.
        std::thread busy([&] {
            while (!stop)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
        gui_tests::ProgramFolder folder;
        gui::MainWindow window(folder.context());
        gui::Startup startup(window, {0, true});
        QVERIFY(startup.run());

        int tasks = 0;
        // Every thread of the process, including the busy one and this one, must be bound to
        // exactly the first allowed processor.
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
            const auto id = static_cast<pid_t>(std::stol(task.path().filename().string()));
            QCOMPARE(Processors(id), (std::vector<int>{allowed.front()}));
            ++tasks;
        }
        // More than one thread proves the busy thread was seen and checked.
        QVERIFY(tasks > 1);
        // Threads started afterwards inherit the binding.
        std::vector<int> later;
        std::thread([&] { later = Processors(0); }).join();
        QCOMPARE(later, (std::vector<int>{allowed.front()}));
        // The thread is stopped and joined before it goes out of scope; destroying a joinable
        // std::thread calls std::terminate.
        stop = true;
        busy.join();
    }
};

TALLOWMERE_GUI_TEST_MAIN(StartupTest)
#include "StartupTest.moc"
