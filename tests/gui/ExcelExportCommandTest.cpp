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

#include <filesystem>

using namespace text::literals;

namespace {

class ExcelExportCommandTest : public QObject {
    Q_OBJECT

private:
    // Triggers the popup menu's item, as a click on it would.
    static void triggerMenuItem(gui::MainWindow& window) {
        for (QAction* action : window.collectPage()->listPanel()->menu()->actions())
            if (action->text() == "用EXCEL打开宝贝列表")
                action->trigger();
    }

private slots:
    void init() {
        opened_.clear();
        gui::SetDesktopOpenerForTests([this](const QUrl& url) { opened_ << url; });
    }
    void cleanup() { gui::SetDesktopOpenerForTests({}); }

    void theListIsWrittenToTempXlsAndOpened() {
        gui_tests::ProgramFolder folder;
        gui_tests::StartedWindow started(folder);
        QVERIFY(started.started);
        gui::MainWindow& window = *started.window;
        new gui::ExcelExportCommand(window);
        window.productList().append({"=1+1"_gbk, "9.90", "http://a/offer/0123.html", "0123"});
        window.productList().append({"保温杯"_gbk, "", "http://a/offer/2.html", "2"});

        triggerMenuItem(window);
        const std::string workbook = folder.file("temp.xls");
        QCOMPARE(opened_, QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(workbook))});
        const testing_support::WorkbookContent content = testing_support::ReadWorkbook(workbook);
        QVERIFY2(content.read, content.error.c_str());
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
        window.context().places.excelExportPath = notAFolder + "/temp.xls";

        gui_tests::MessageRecorder messages;
        triggerMenuItem(window);
        QCOMPARE(opened_.size(), 0);
        QCOMPARE(messages.messages.size(), std::size_t(1));
        QVERIFY(messages.messages[0].text.contains("temp.xls"));
    }

private:
    QList<QUrl> opened_;
};

} // namespace

TALLOWMERE_GUI_TEST_MAIN(ExcelExportCommandTest)
#include "ExcelExportCommandTest.moc"
