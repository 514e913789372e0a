// Tab 价格与标题 of the settings page through the options file, and the listing rules in force
// reaching the window: the start-up notice of unusable values, the import of a list file and a
// package run against the marketplace simulator.

#include "gui/PriceTitleTab.h"
#include "GuiTestSupport.h"
#include "collect/ListFile.h"
#include "gui/CollectPage.h"
#include "gui/CollectionHost.h"
#include "gui/FileDialog.h"
#include "gui/OperationLogView.h"
#include "gui/PackageRunHost.h"
#include "gui/ProductListPanel.h"
#include "gui/QtText.h"
#include "gui/SettingsPage.h"
#include "settings/IniFile.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"
#include "text/Gbk.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>

#include <filesystem>

using namespace text::literals;
using settings::IniFile;

namespace {

// Drives the 价格与标题 tab of a SettingsPage over a temporary options file. It also exercises the
// listing rules inside a started main window. The tests expect every rule to start off and rules
// to take effect only when saved and to survive a reload. They also expect an invalid price factor
// to be refused, bad stored values to be logged once at start-up, duplicate products to be
// reported or dropped on import, and saved rules to change a package run against the loopback
// marketplace simulator.
struct Page {
    explicit Page(const std::string& optionsPath) : page(optionsPath, values) {
        page.loadOptions();
    }
    gui::PriceTitleTab& tab() { return *page.priceTitleTab(); }
    template <typename Control> Control* find(const char* name) {
        return page.findChild<Control*>(name);
    }
    void save() { QTest::mouseClick(find<QPushButton>("保存价格与标题"), Qt::LeftButton); }

    // Declared before page so it is constructed when page's constructor receives it.
    settings::ProgramOptions values;
    gui::SettingsPage page;
};

// QString::count counts every occurrence of part anywhere in log, so a result of 1 means the text
// appears exactly once.
int CountLines(const QString& log, const QString& part) {
    return static_cast<int>(log.count(part));
}

} // namespace

class PriceTitleTabTest : public QObject {
    Q_OBJECT

private slots:
    void theTabStandsBesideTheCollectionSettingsAndStartsWithEveryRuleOff() {
        testing_support::TempDir dir;
        Page page(dir.file("options/options.ini"));
        auto* tabs = page.find<QTabWidget>("选择夹2");
        QVERIFY(tabs != nullptr);
        QCOMPARE(tabs->tabText(0), QString("宝贝采集设置"));
        QCOMPARE(tabs->tabText(1), QString("价格与标题"));
        QCOMPARE(tabs->widget(1), &page.tab());

        QCOMPARE(page.find<QLineEdit>("价格倍数")->text(), QString("1"));
        QCOMPARE(page.find<QLineEdit>("加价金额")->text(), QString("0"));
        QCOMPARE(page.find<QComboBox>("取整方式")->currentText(),
                 QString("向上取到分（保留两位小数）"));
        QCOMPARE(page.find<QLineEdit>("标题长度上限")->text(), QString("0"));
        QVERIFY(!page.find<QCheckBox>("不重复添加")->isChecked());
        // The limit's unit is said beside it.
        bool unitShown = false;
        for (QLabel* label : page.tab().findChildren<QLabel*>())
            unitShown = unitShown || label->text().contains("一个汉字算2");
        QVERIFY(unitShown);
        // With the defaults (factor 1, addition 0, limit 0) both the price and title rules report
        // that they change nothing.
        QVERIFY(page.tab().rules().price.leavesPricesAlone());
        QVERIFY(page.tab().rules().title.leavesTitlesAlone());
        QVERIFY(page.tab().loadNotice().empty());
    }

    void savedRulesAreInForceAndComeBack() {
        testing_support::TempDir dir;
        const std::string ini = dir.file("options/options.ini");
        {
            Page page(ini);
            QSignalSpy changed(&page.tab(), &gui::PriceTitleTab::rulesChanged);
            page.find<QLineEdit>("价格倍数")->setText("1.5");
            page.find<QLineEdit>("加价金额")->setText("2");
            page.find<QComboBox>("取整方式")->setCurrentIndex(2);
            page.find<QLineEdit>("标题前缀")->setText("【包邮】");
            page.find<QLineEdit>("标题长度上限")->setText("60");
            page.find<QPlainTextEdit>("标题替换词")->setPlainText("厂家直销|\n保温杯|水杯");
            page.find<QCheckBox>("不重复添加")->setChecked(true);
            // Typed but not saved: nothing is in force yet.
            QVERIFY(page.tab().rules().price.leavesPricesAlone());

            gui_tests::MessageRecorder messages;
            page.save();
            QCOMPARE(messages.messages.size(), 1u);
            QCOMPARE(messages.messages[0].text, QString("已经保存！"));
            QCOMPARE(changed.count(), 1);
            // 10 × 1.5 = 15, plus 2 gives 17, and rounding up to an ending of .90 gives 17.90;
            // adding 2 before multiplying would give 18.90, so the factor is applied first.
            QCOMPARE(page.tab().rules().price.apply("10"), std::string("17.90"));
            QVERIFY(page.tab().rules().skipDuplicates);
            // Rounding choice index 2, 向上取到尾数 .90, is stored as 9.
            QCOMPARE(IniFile::Read(ini, "RULES", "price_round"), std::string("9"));
            QCOMPARE(IniFile::Read(ini, "RULES", "title_prefix"), "【包邮】"_gbk);
            // The replacement list goes to its own file in GBK with CRLF line ends, and a final
            // line end is added; reading it back gives "\n" line ends with a trailing newline.
            QCOMPARE(testing_support::ReadFileBytes(dir.file("options/title_words.txt")),
                     "厂家直销|\r\n保温杯|水杯\r\n"_gbk);
        }
        Page again(ini);
        QCOMPARE(again.find<QLineEdit>("价格倍数")->text(), QString("1.5"));
        QCOMPARE(again.find<QComboBox>("取整方式")->currentText(), QString("向上取到尾数 .90"));
        QCOMPARE(again.find<QPlainTextEdit>("标题替换词")->toPlainText(),
                 QString("厂家直销|\n保温杯|水杯\n"));
        QVERIFY(again.find<QCheckBox>("不重复添加")->isChecked());
        QCOMPARE(again.tab().rules().title.words.size(), std::size_t(2));
    }

    void aValueThatCannotBeUsedIsRefusedAndTheRulesInForceStay() {
        testing_support::TempDir dir;
        const std::string ini = dir.file("options/options.ini");
        Page page(ini);
        // A factor of 0 is refused, so the checked 不重复添加 box must not take effect either.
        page.find<QLineEdit>("价格倍数")->setText("0");
        page.find<QCheckBox>("不重复添加")->setChecked(true);
        gui_tests::MessageRecorder messages;
        page.save();
        QCOMPARE(messages.messages.size(), 1u);
        QCOMPARE(messages.messages[0].text, QString("加价倍数须是大于0的数字，例如 1.5！"));
        QCOMPARE(messages.messages[0].title, QString("提示"));
        QVERIFY(!page.tab().rules().skipDuplicates);
        // The refused save writes no options file.
        QVERIFY(!std::filesystem::exists(ini));
    }

    void unusableValuesAreNamedOnceInTheLogAtStartUp() {
        gui_tests::ProgramFolder folder;
        std::filesystem::create_directories(folder.file("options"));
        // Both RULES values here are unusable, and at start-up the log must name both keys in one
        // line, once.
        testing_support::WriteFileBytes(folder.file("options/options.ini"),
                                        "[RULES]\r\nprice_factor=-2\r\nprice_round=x\r\n");
        gui_tests::StartedWindow started(folder);
        QVERIFY(started.started);
        const QString log = started.window->collectPage()->log()->toPlainText();
        QCOMPARE(CountLines(log, "价格与标题设置中有无法使用的值，已改用默认值：price_factor、"
                                 "price_round"),
                 1);
        // The form falls back to the default factor 1.
        QCOMPARE(started.window->settingsPage()->priceTitleTab()->form().priceFactor,
                 std::string("1"));
    }

    void anImportTellsOfRepeatedProductsOrLeavesThemOut() {
        gui_tests::ProgramFolder folder;
        gui_tests::StartedWindow started(folder);
        QVERIFY(started.started);
        gui::MainWindow& window = *started.window;
        new gui::CollectionHost(window);
        const std::string list = folder.file("list.txt");
        // Fields are separated by ||. The third row repeats ID 11 and the URL of the first row
        // under another name, and the second row has an empty price field.
        testing_support::WriteFileBytes(list, "甲||11||1.10||http://a\r\n乙||12||||http://b\r\n"
                                              "甲二||11||1.10||http://a\r\n"_gbk);
        // The dialog hook returns the list path without showing a dialog and is cleared right
        // after the click; each import must end with the one success message.
        auto import = [&] {
            gui::FileDialog::setTestHook(
                [&](const gui::FileDialogRequest&) { return QString::fromStdString(list); });
            gui_tests::MessageRecorder messages;
            QTest::mouseClick(window.findChild<QPushButton*>("添加到列表1"), Qt::LeftButton);
            gui::FileDialog::setTestHook({});
            QCOMPARE(messages.messages.size(), 1u);
            QCOMPARE(messages.messages[0].text, QString("已经成功导入宝贝列表！"));
        };
        gui::OperationLogView* log = window.collectPage()->log();

        import();
        // With duplicates allowed, all three rows are added and the repeat is logged as added
        // again.
        QCOMPARE(window.productList().count(), std::size_t(3));
        QCOMPARE(CountLines(log->toPlainText(), "列表中已有此宝贝，再次添加：ID 11  甲二"), 1);

        gui::PriceTitleTab* tab = window.settingsPage()->priceTitleTab();
        window.findChild<QCheckBox*>("不重复添加")->setChecked(true);
        {
            // The recorder catches the save message so it does not count against the next import.
            gui_tests::MessageRecorder messages;
            tab->saveRules();
        }
        import();
        // The count drops from 3 to 2, so the second import replaces the list and does not append
        // to it; the repeated ID 11 is left out and logged as not added.
        QCOMPARE(window.productList().count(), std::size_t(2));
        QCOMPARE(CountLines(log->toPlainText(), "列表中已有此宝贝，不重复添加：ID 11  甲二"), 1);
    }

    void savedRulesReachAPackageRunOfTheWindow() {
        simulator::Marketplace marketplace{simulator::MarketplaceOptions{}};
        testing_support::LoopbackServer server; // stops before the marketplace its handlers read
        marketplace.registerRoutes(server.server());
        server.start();
        gui_tests::ProgramFolder folder;
        {
            // The window's gateway points at the loopback server, so the package run reads
            // products from the simulator.
            gui::ProgramContext context = folder.context();
            context.server.gateway = server.hostPort();
            gui::MainWindow window(context);
            // Tray support is forced on for the window and reset to its default after the window
            // is gone.
            gui::TrayIcon::setAvailableForTests(true);
            gui::Startup startup(window, {0, false});
            QVERIFY(startup.run());
            auto* runs = new gui::PackageRunHost(window);

            window.findChild<QLineEdit*>("价格倍数")->setText("2");
            window.findChild<QComboBox*>("取整方式")->setCurrentIndex(2); // ending .90
            window.findChild<QLineEdit*>("标题前缀")->setText("【店】");
            gui_tests::MessageRecorder messages;
            window.settingsPage()->priceTitleTab()->saveRules();
            // The product ID matches the offer URL; the simulator answers with a title containing
            // that ID, which the prefix must precede.
            window.productList().append(
                {"p", "", "http://detail.1688.com/offer/610000000001.html", "610000000001"});
            const std::string package = folder.file("goods.csv");
            window.collectPage()->setDefaultSavePath(gui::ToGbk(QString::fromStdString(package)));

            QSignalSpy ended(runs, &gui::PackageRunHost::ended);
            QTest::mouseClick(window.findChild<QPushButton*>("开始"), Qt::LeftButton);
            // Waits up to 20 seconds for the run to end before reading the package file.
            QVERIFY(ended.wait(20000));
            const std::string bytes = testing_support::ReadFileBytes(package);
            QVERIFY(bytes.find("\"【店】模拟宝贝 610000000001 "_gbk) != std::string::npos);
            QVERIFY(bytes.find(",39.90,0,") != std::string::npos); // 19.90 × 2, up to .90
            // The log records the title change exactly once for the one product.
            QCOMPARE(CountLines(window.collectPage()->log()->toPlainText(), "标题按规则修改"), 1);
        }
        gui::TrayIcon::setAvailableForTests(std::nullopt);
        // Package workers may outlive the window, so the test waits up to 5 seconds for them to
        // finish before the folder and server go away.
        QVERIFY(package::WaitForPackageWorkers(std::chrono::seconds(5)));
    }
};

TALLOWMERE_GUI_TEST_MAIN(PriceTitleTabTest)
#include "PriceTitleTabTest.moc"
