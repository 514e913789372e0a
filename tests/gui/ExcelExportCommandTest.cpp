// "用EXCEL打开宝贝列表" in the window: the list goes to temp.xls in the program's folder and is
// opened; a workbook that cannot be written is reported and nothing is opened.

#include "gui/ExcelExportCommand.h"
#include "GuiTestSupport.h"
#include "gui/CollectPage.h"
#include "gui/DesktopOpener.h"
#include "gui/ProductListPanel.h"
#include "support/WorkbookReader.h"
#include "text/Gbk.h"

#include <QAction>
#include <QMenu>
#include <QTimer>

#include <filesystem>

using namespace text::literals;

namespace {

// Tests the list panel's menu item "用EXCEL打开宝贝列表" on a started window. Before each test, init
// installs a desktop-opener hook that records every URL the command would open instead of opening
// it; cleanup removes the hook. Each test fills the window's product list, triggers the item, then
// checks the recorded URLs, the workbook read back from disk and any message shown. The last two
// tests rely on the export processing events between rows, so a zero-delay timer fires in the
// middle of the export.
class ExcelExportCommandTest : public QObject {
    Q_OBJECT

private:
    // Looks the item up by its shown text in the popup menu of the collect page's list panel;
    // gives null when no action has that text.
    static QAction* excelItem(gui::MainWindow& window) {
        for (QAction* action : window.collectPage()->listPanel()->menu()->actions())
            if (action->text() == "用EXCEL打开宝贝列表")
                return action;
        return nullptr;
    }
    // Triggers the popup menu's item, as a click on it would.
    static void triggerMenuItem(gui::MainWindow& window) { excelItem(window)->trigger(); }

    // A started window with the export command and a list of `rows` products.
    struct ExportWindow {
        // Fields are built in declaration order: folder, then started (which takes folder), then
        // window (taken from started), then command, so reordering the fields would hand started
        // an unbuilt folder. Each row's id is its index, so 50 rows give ids "0" to "49".
        explicit ExportWindow(int rows)
            : started(folder), window(*started.window),
              command(new gui::ExcelExportCommand(window)) {
            for (int i = 0; i < rows; ++i)
                window.productList().append({"p", "1", "http://a/offer/1.html", std::to_string(i)});
        }
        gui_tests::ProgramFolder folder;
        gui_tests::StartedWindow started;
        gui::MainWindow& window;
        gui::ExcelExportCommand* command;
    };

private slots:
    void init() {
        opened_.clear();
        // init runs before every test slot, so opened_ starts empty for each one.
        gui::SetDesktopOpenerForTests([this](const QUrl& url) { opened_ << url; });
    }
    void cleanup() { gui::SetDesktopOpenerForTests({}); }

    void theListIsWrittenToTempXlsAndOpened() {
        gui_tests::ProgramFolder folder;
        gui_tests::StartedWindow started(folder);
        QVERIFY(started.started);
        gui::MainWindow& window = *started.window;
        new gui::ExcelExportCommand(window);
        // The text "=1+1" must come back as a string cell (type "s"), not a formula, and the id
        // "0123" must keep its leading zero.
        window.productList().append({"=1+1"_gbk, "9.90", "http://a/offer/0123.html", "0123"});
        window.productList().append({"保温杯"_gbk, "", "http://a/offer/2.html", "2"});

        triggerMenuItem(window);
        const std::string workbook = folder.file("temp.xls");
        QCOMPARE(opened_, QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(workbook))});
        const testing_support::WorkbookContent content = testing_support::ReadWorkbook(workbook);
        QVERIFY2(content.read, content.error.c_str());
        // Three rows for two products: row 0 comes before the products, so row 1 holds the first
        // product and row 2 the second.
        QCOMPARE(content.rows, 3);
        QVERIFY((content.rowTexts(1) ==
                 std::vector<std::string>{"=1+1", "9.90", "http://a/offer/0123.html", "0123"}));
        QCOMPARE(content.cells[1][0].type, std::string("s"));
        QCOMPARE(content.cells[2][0].text, std::string("保温杯"));
    }

    void aWorkbookThatCannotBeWrittenIsReportedAndNothingOpens() {
        gui_tests::ProgramFolder folder;
        gui_tests::StartedWindow started(folder);
        QVERIFY(started.started);
        gui::MainWindow& window = *started.window;
        new gui::ExcelExportCommand(window);
        window.productList().append({"a", "1", "http://a/offer/1.html", "1"});
        // The program's folder is a regular file: nothing can be written under it, root or not.
        const std::string notAFolder = folder.file("not-a-folder");
        testing_support::WriteFileBytes(notAFolder, "x");
        // Only the export path is moved; the rest of the program's folder stays as started.
        window.context().places.excelExportPath = notAFolder + "/temp.xls";

        gui_tests::MessageRecorder messages;
        triggerMenuItem(window);
        QCOMPARE(opened_.size(), 0);
        QCOMPARE(messages.messages.size(), std::size_t(1));
        QVERIFY(messages.messages[0].text.contains("temp.xls"));
    }

    void anExportDoesNotRunInsideItself() {
        ExportWindow exporting(50);
        QVERIFY(exporting.started.started);
        gui::MainWindow& window = exporting.window;
        gui::ExcelExportCommand* command = exporting.command;

        // The export keeps the window alive between rows: the item is chosen again meanwhile.
        bool itemOffMeanwhile = false;
        bool secondRefused = false;
        // A zero-delay timer fires only once the event loop runs, which here happens inside the
        // export started below, so the lambda sees the command mid-run.
        QTimer::singleShot(0, &window, [&] {
            QVERIFY(command->running());
            itemOffMeanwhile = !excelItem(window)->isEnabled();
            excelItem(window)->trigger(); // off: nothing happens
            secondRefused = !command->run();
        });
        triggerMenuItem(window);
        QVERIFY(itemOffMeanwhile);
        QVERIFY(secondRefused);
        QCOMPARE(opened_.size(), 1);
        QVERIFY(excelItem(window)->isEnabled());
        const testing_support::WorkbookContent content =
            testing_support::ReadWorkbook(exporting.folder.file("temp.xls"));
        // 51 rows: the 50 products plus the row that comes before them, as in the first test.
        QCOMPARE(content.rows, 51);
    }

    void anExportRunningWhenTheProgramEndsOpensNothing() {
        ExportWindow exporting(50);
        QVERIFY(exporting.started.started);
        gui::MainWindow& window = exporting.window;
        gui::ExitConfirmWindow::setTestHook([] { return true; });
        // The end is confirmed, with the hook answering yes, while the export is still running;
        // the test then expects that no workbook is opened.
        QTimer::singleShot(0, &window, [&] { window.confirmExit(); });
        triggerMenuItem(window);
        gui::ExitConfirmWindow::setTestHook({});
        QCOMPARE(opened_.size(), 0);
    }

private:
    QList<QUrl> opened_;
};

} // namespace

TALLOWMERE_GUI_TEST_MAIN(ExcelExportCommandTest)
#include "ExcelExportCommandTest.moc"
