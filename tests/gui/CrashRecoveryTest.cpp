// Nothing lost when the windowed program ends without warning: a window killed with SIGKILL
// after a list import gives the list back at the next start (one question); a clean end keeps
// a list with products for the next start unless LIST/keep_at_exit says not to; 生成数据包 on a
// package whose run was cut short offers to continue it and fetches only the products its
// journal does not hold; a run kept for later at the program's end is offered at the next
// start with its list and its package path, and continues from there.
//
// The killed window is this test program itself, started again as a child process with
// "--window-until-killed FOLDER LIST": it starts the window as the program does, imports LIST
// through 导入列表 and runs until it is killed.

#include "GuiTestSupport.h"
#include "app/RecordFile.h"
#include "collect/ListCopyKeeper.h"
#include "collect/ListFile.h"
#include "gui/CollectPage.h"
#include "gui/FileDialog.h"
#include "gui/ListRecovery.h"
#include "gui/PackageRunHost.h"
#include "gui/QtText.h"
#include "gui/dialogs/QuestionBox.h"
#include "settings/IniFile.h"
#include "settings/ListSettings.h"
#include "support/LoopbackServer.h"
#include "support/PackageForm.h"
#include "support/Process.h"
#include "text/Gbk.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>

#include <filesystem>
#include <set>

using namespace text::literals;

namespace {

constexpr int kListRows = 25;
const std::string kHangingId = "688888888888";

std::vector<collect::ProductListRow> ListRows(int count) {
    std::vector<collect::ProductListRow> rows;
    for (int n = 1; n <= count; ++n) {
        const std::string id = std::to_string(650000000000LL + n);
        rows.push_back(
            {"宝贝 "_gbk + id, "9.90", "http://detail.1688.com/offer/" + id + ".html", id});
    }
    return rows;
}

gui::ProgramContext ContextOf(const std::string& folder) {
    gui::ProgramContext context;
    context.places = app::DecideFilePlaces(folder, true, {});
    context.server.preset = "file://" + folder;
    return context;
}

// Every question asked while it lives, answered with `answer`.
class QuestionRecorder {
public:
    explicit QuestionRecorder(bool answer) {
        gui::QuestionBox::setTestHook([this, answer](const QString& text, const QString&) {
            questions.push_back(text);
            return answer;
        });
    }
    ~QuestionRecorder() { gui::QuestionBox::setTestHook({}); }
    QuestionRecorder(const QuestionRecorder&) = delete;
    QuestionRecorder& operator=(const QuestionRecorder&) = delete;

    QStringList questions;
};

// The child: the window as the program starts it, a list imported, then the event loop until
// the process is killed.
int RunWindowUntilKilled(char** argv) {
    const std::string folder = argv[2];
    const QString list = QString::fromStdString(argv[3]);
    gui_tests::PrepareApplication();
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    gui::MainWindow window(ContextOf(folder));
    gui::TrayIcon::setAvailableForTests(true);
    gui::Startup startup(window, {0, false});
    if (!startup.run())
        return 3;
    auto* recovery = new gui::ListRecovery(window);
    recovery->offer();
    gui::FileDialog::setTestHook([list](const gui::FileDialogRequest&) { return list; });
    gui::MessageBox::setTestHook([](const QString&, const QString&) {});
    auto* import = window.findChild<QPushButton*>(QStringLiteral("添加到列表1"));
    if (import == nullptr)
        return 4;
    QTest::mouseClick(import, Qt::LeftButton);
    return QApplication::exec();
}

class CrashRecoveryTest : public QObject {
    Q_OBJECT

private slots:
    void theListComesBackAfterAKilledWindow() {
        gui_tests::ProgramFolder folder;
        const std::string programFolder =
            std::filesystem::path(folder.file("x")).parent_path().string();
        const std::string listFile = folder.file("list.txt");
        testing_support::WriteFileBytes(listFile, collect::ListFileBytes(ListRows(kListRows)));
        const std::string copyPath =
            collect::ListCopyPath(app::DecideFilePlaces(programFolder, true, {}).dataDirectory);

        // Killed once the list's copy is on the disk.
        testing_support::ProcessOptions options;
        options.timeoutSeconds = 60;
        options.signal = SIGKILL;
        options.interruptWhen = [&copyPath](const std::string&) {
            const auto copy = collect::ParseListCopy(testing_support::ReadFileBytes(copyPath));
            return copy && copy->rows.size() == static_cast<std::size_t>(kListRows);
        };
        const auto child = testing_support::RunProcess(
            QCoreApplication::applicationFilePath().toStdString(),
            {"--window-until-killed", programFolder, listFile}, options);
        QVERIFY2(child.secondsFromSignalToExit >= 0, child.err.c_str());

        {
            QuestionRecorder recorder(true);
            gui_tests::StartedWindow started(folder);
            QVERIFY(started.started);
            auto* recovery = new gui::ListRecovery(*started.window);
            recovery->offer();
            QCOMPARE(recorder.questions.size(), 1);
            QVERIFY2(recorder.questions[0].contains(QStringLiteral("共 25 个宝贝，\r\n保存于 ")),
                     qPrintable(recorder.questions[0]));
            const collect::ProductList& list = started.window->productList();
            QCOMPARE(list.count(), std::size_t(kListRows));
            QVERIFY(collect::ListFileBytes(list.rows()) ==
                    testing_support::ReadFileBytes(listFile));
            // The program ends cleanly, with products in the list.
            recovery->endCleanly();
        }
        {
            // The list was kept for this start: offered again.
            QuestionRecorder recorder(true);
            gui_tests::StartedWindow started(folder);
            auto* recovery = new gui::ListRecovery(*started.window);
            recovery->offer();
            QCOMPARE(recorder.questions.size(), 1);
            QVERIFY2(recorder.questions[0].startsWith(QStringLiteral("上次退出时保留了宝贝列表")),
                     qPrintable(recorder.questions[0]));
            QCOMPARE(started.window->productList().count(), std::size_t(kListRows));
            // The setting on the settings page turns the keeping off.
            auto* keep = started.window->findChild<QCheckBox*>(QStringLiteral("keepListAtExit"));
            QVERIFY(keep != nullptr && keep->isChecked());
            keep->setChecked(false);
            QCOMPARE(settings::IniFile::Read(started.window->context().places.optionsPath, "LIST",
                                             "keep_at_exit"),
                     "假"_gbk);
            recovery->endCleanly();
        }
        // Nothing is asked, and the list starts empty.
        QuestionRecorder recorder(true);
        gui_tests::StartedWindow started(folder);
        auto* recovery = new gui::ListRecovery(*started.window);
        recovery->offer();
        QCOMPARE(recorder.questions.size(), 0);
        QCOMPARE(started.window->productList().count(), std::size_t(0));
    }

    void generatingAPackageWhoseRunWasCutShortOffersToContinueIt() {
        gui_tests::ProgramFolder folder;
        simulator::MarketplaceOptions options;
        options.hangingOffers = {kHangingId};
        simulator::Marketplace marketplace(options);
        testing_support::LoopbackServer server; // stops before the marketplace its handlers read
        marketplace.registerRoutes(server.server());
        server.start();

        std::filesystem::create_directories(folder.file("options"));
        const std::string ini = folder.file("options/options.ini");
        testing_support::WriteFileBytes(
            ini, "[DL_PIC]\r\ndownload=真\r\ntaobao_only=假\r\nfall=3\r\nqcl=3\r\n"
                 "[SAVE]\r\ntype=5\r\n[SERVER]\r\npreset="_gbk +
                     server.url("") + "\r\ngateway=" + server.hostPort() + "\r\n");
        std::vector<collect::ProductListRow> rows = ListRows(6);
        rows.push_back({"不会回答"_gbk, "", "http://detail.1688.com/offer/x.html", kHangingId});
        const std::string listFile = folder.file("list.txt");
        testing_support::WriteFileBytes(listFile, collect::ListFileBytes(rows));
        const std::string package = folder.file("goods.csv");

        // tallowmere-cli runs the package until the six good products are in its journal and
        // the last one's answer still has not come, and is then ended from outside.
        testing_support::ProcessOptions cut;
        cut.timeoutSeconds = 60;
        cut.signal = SIGTERM;
        cut.interruptWhen = [&package](const std::string&) {
            return app::ScanRecords(testing_support::ReadFileBytes(package + ".journal"))
                       .records.size() == 7;
        };
        const auto cli = testing_support::RunProcess(
            TALLOWMERE_CLI, {"package", "--list", listFile, "--out", package, "--options", ini},
            cut);
        QCOMPARE(cli.exitCode, 130);
        QVERIFY(std::filesystem::exists(package + ".journal"));
        marketplace.releaseHangingAnswers(); // the last product now fails at once
        const std::size_t requestsBefore = marketplace.gatewayRequests().size();

        gui::ProgramContext context = folder.context();
        context.server.gateway = server.hostPort();
        gui::MainWindow window(context);
        gui::TrayIcon::setAvailableForTests(true);
        gui::Startup startup(window, {0, false});
        QVERIFY(startup.run());
        auto* runs = new gui::PackageRunHost(window);
        QVERIFY(collect::ImportListFile(window.productList(), listFile).done);
        window.collectPage()->setDefaultSavePath(gui::ToGbk(QString::fromStdString(package)));

        QuestionRecorder recorder(true);
        gui_tests::MessageRecorder messages;
        QSignalSpy ended(runs, &gui::PackageRunHost::ended);
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("开始")), Qt::LeftButton);
        QVERIFY(ended.wait(20000));
        QCOMPARE(recorder.questions.size(), 1);
        QVERIFY2(recorder.questions[0].contains(QStringLiteral("断点记录里已有 6 个宝贝完成")),
                 qPrintable(recorder.questions[0]));

        // Only the product the journal lacked was fetched; the package holds the six.
        std::set<std::string> fetched;
        const auto requests = marketplace.gatewayRequests();
        for (std::size_t i = requestsBefore; i < requests.size(); ++i)
            fetched.insert(requests[i].offerId);
        QVERIFY(fetched == std::set<std::string>{kHangingId});
        const std::string bytes = testing_support::ReadFileBytes(package);
        for (int n = 1; n <= 6; ++n)
            QVERIFY(bytes.find("," + std::to_string(650000000000LL + n) + ",") !=
                    std::string::npos);
        QVERIFY(!std::filesystem::exists(package + ".journal"));
        QCOMPARE(window.productList().count(), std::size_t(1)); // the failed product stays
        gui::TrayIcon::setAvailableForTests(std::nullopt);
    }

    // 退出系统 during a run, answered 是 (keep it for later), with the keeping of lists turned
    // off: the next start, which proposes a fresh package path, offers the list and the
    // unfinished package in one question; accepted, 生成数据包 continues the run.
    void aRunKeptForLaterAtTheEndIsOfferedAtTheNextStart() {
        gui_tests::ProgramFolder folder;
        simulator::MarketplaceOptions options;
        options.hangingOffers = {kHangingId};
        simulator::Marketplace marketplace(options);
        testing_support::LoopbackServer server;
        marketplace.registerRoutes(server.server());
        server.start();
        gui::ProgramContext context = folder.context();
        context.server.gateway = server.hostPort();
        std::vector<collect::ProductListRow> rows = ListRows(6);
        rows.push_back({"不会回答"_gbk, "", "http://detail.1688.com/offer/x.html", kHangingId});
        gui::TrayIcon::setAvailableForTests(true);
        QVERIFY(settings::SaveKeepListAtExit(context.places.optionsPath, false));

        std::string package;
        {
            gui::MainWindow window(context);
            gui::Startup startup(window, {0, false});
            QVERIFY(startup.run());
            auto* runs = new gui::PackageRunHost(window);
            auto* recovery = new gui::ListRecovery(window, runs);
            recovery->offer();
            window.productList().append(rows);
            package = folder.file("goods.csv");
            window.collectPage()->setDefaultSavePath(gui::ToGbk(QString::fromStdString(package)));
            QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("开始")),
                              Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(
                app::ScanRecords(testing_support::ReadFileBytes(package + ".journal"))
                        .records.size() == 7,
                20000);

            QuestionRecorder recorder(true);
            gui::ExitConfirmWindow::setTestHook([] { return true; });
            QSignalSpy endRequested(&window, &gui::MainWindow::endRequested);
            window.confirmExit();
            gui::ExitConfirmWindow::setTestHook({});
            QCOMPARE(endRequested.count(), 1);
            QCOMPARE(recorder.questions.size(), 1);
            QVERIFY2(recorder.questions[0].contains(QStringLiteral("要保留这次生成")),
                     qPrintable(recorder.questions[0]));
            QVERIFY(!runs->isRunning());
            recovery->endCleanly();
        }
        QVERIFY(std::filesystem::exists(package + ".journal"));
        QVERIFY(settings::SaveKeepListAtExit(context.places.optionsPath, true));
        marketplace.releaseHangingAnswers(); // the last product now fails at once
        const std::size_t requestsBefore = marketplace.gatewayRequests().size();

        gui::MainWindow window(context);
        gui::Startup startup(window, {0, false});
        QVERIFY(startup.run());
        QVERIFY(window.collectPage()->savePathText() != package); // a fresh default path
        auto* runs = new gui::PackageRunHost(window);
        auto* recovery = new gui::ListRecovery(window, runs);
        QuestionRecorder recorder(true);
        gui_tests::MessageRecorder messages;
        recovery->offer();
        QCOMPARE(recorder.questions.size(), 1);
        for (const QString& part :
             {QStringLiteral("上次退出时保留了宝贝列表"), QStringLiteral("共 7 个宝贝"),
              QStringLiteral("有一个数据包没有生成完"), gui::FromGbk(package),
              QStringLiteral("断点记录里已有 6 个宝贝完成")})
            QVERIFY2(recorder.questions[0].contains(part), qPrintable(recorder.questions[0]));
        QCOMPARE(window.productList().count(), std::size_t(7));
        QCOMPARE(window.collectPage()->savePathText(), package);

        QSignalSpy ended(runs, &gui::PackageRunHost::ended);
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("开始")), Qt::LeftButton);
        QVERIFY(ended.wait(20000));
        QCOMPARE(recorder.questions.size(), 2);
        QVERIFY2(recorder.questions[1].contains(QStringLiteral("断点记录里已有 6 个宝贝完成")),
                 qPrintable(recorder.questions[1]));
        std::set<std::string> fetched;
        const auto requests = marketplace.gatewayRequests();
        for (std::size_t i = requestsBefore; i < requests.size(); ++i)
            fetched.insert(requests[i].offerId);
        QVERIFY(fetched == std::set<std::string>{kHangingId});
        QVERIFY(std::filesystem::exists(package));
        QVERIFY(!std::filesystem::exists(package + ".journal"));
        recovery->endCleanly();
        gui::TrayIcon::setAvailableForTests(std::nullopt);
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--window-until-killed")
        return RunWindowUntilKilled(argv);
    gui_tests::PrepareApplication();
    QApplication application(argc, argv);
    application.setAttribute(Qt::AA_Use96Dpi, true);
    CrashRecoveryTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "CrashRecoveryTest.moc"
