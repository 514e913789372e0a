// The settings page through the options file, and the package path chosen with 更改.

#include "GuiTestSupport.h"
#include "gui/CollectPage.h"
#include "gui/FileDialog.h"
#include "gui/SettingsPage.h"
#include "settings/IniFile.h"
#include "support/TempDir.h"
#include "text/Gbk.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <filesystem>

using namespace text::literals;
using settings::IniFile;

namespace {

struct Page {
    // Calls loadOptions at construction, so every Page shows what the file at optionsPath holds,
    // or the defaults when there is no file yet.
    explicit Page(const std::string& optionsPath) : page(optionsPath, values) {
        page.loadOptions();
    }
    // Finds a child by object name. It returns null when no such child exists, and the helpers
    // below dereference the result without checking.
    template <typename Control> Control* find(const char* name) {
        return page.findChild<Control*>(name);
    }
    // Going through QAbstractButton lets one helper read both radio buttons and check boxes.
    bool checked(const char* name) { return find<QAbstractButton>(name)->isChecked(); }
    // Clicks 按钮4 the way a user would, so the page's own click handler runs the checks, writes the
    // file and raises its message.
    void save() { QTest::mouseClick(find<QPushButton>("按钮4"), Qt::LeftButton); }

    // Declared before page on purpose: members are built in declaration order, so values already
    // exists when page's constructor receives a reference to it.
    settings::ProgramOptions values;
    gui::SettingsPage page;
};

} // namespace

class SettingsTest : public QObject {
    Q_OBJECT

private slots:
    // Starting from a folder that does not exist yet, the page must show these defaults before
    // anything is saved: 单选框4 and 单选框2 checked, the others unchecked, 选择框7 disabled, failurePolicy
    // 3 and packageType 5.
    void freshInstallShowsDefaultsAndSavesThem() {
        testing_support::TempDir dir;
        // The options folder does not exist yet; saving makes it.
        const std::string ini = dir.file("options/options.ini");
        Page page(ini);
        QVERIFY(page.checked("单选框4"));
        QVERIFY(page.checked("单选框2"));
        QVERIFY(!page.checked("单选框5") && !page.checked("单选框3") && !page.checked("单选框1"));
        QVERIFY(!page.checked("选择框6") && !page.checked("选择框7"));
        QVERIFY(!page.find<QCheckBox>("选择框7")->isEnabled());
        QCOMPARE(page.find<QComboBox>("组合框1")->currentText(), QString("重新下载 仍失败删除"));
        QCOMPARE(page.values.failurePolicy, 3);
        QCOMPARE(page.values.packageType, 5);

        // Created before the click so that the message raised by saving is recorded.
        gui_tests::MessageRecorder messages;
        page.save();
        QCOMPARE(messages.messages.size(), 1u);
        QCOMPARE(messages.messages[0].text, QString("已经保存！"));
        QCOMPARE(messages.messages[0].title, QString("提示"));
        // Boolean choices are stored as GBK-encoded words, so the expected values are built with
        // the _gbk literal instead of UTF-8 text.
        const std::pair<const char*, std::string> keys[] = {
            {"download", "假"_gbk}, {"taobao_only", "假"_gbk}, {"fall", "3"}, {"qcl", "2"}};
        for (const auto& [key, value] : keys)
            QCOMPARE(IniFile::Read(ini, "DL_PIC", key), value);
        QCOMPARE(IniFile::Read(ini, "SAVE", "type"), std::string("5"));
    }

    void savedChoicesComeBack() {
        testing_support::TempDir dir;
        const std::string ini = dir.file("options/options.ini");
        {
            // The first page lives in an inner block, so it is destroyed before the second page
            // reads the same file.
            Page page(ini);
            page.find<QCheckBox>("选择框6")->setChecked(true);
            // Index 1 becomes failurePolicy 2 on save, and after reloading the combo box shows
            // 删除图片.
            page.find<QComboBox>("组合框1")->setCurrentIndex(1);
            page.find<QRadioButton>("单选框3")->setChecked(true);
            // 单选框3 needs replacement text to be saved. Non-ASCII characters are included here to
            // check that the text comes back unchanged.
            page.find<QLineEdit>("编辑框4")->setText("http://shop.example.com/链接");
            // With 单选框1 chosen instead of the default 单选框2, packageType goes from 5 to 4.
            page.find<QRadioButton>("单选框1")->setChecked(true);
            gui_tests::MessageRecorder messages;
            page.save();
            QCOMPARE(messages.messages.at(0).text, QString("已经保存！"));
            QCOMPARE(page.values.failurePolicy, 2);
            QCOMPARE(page.values.packageType, 4);
        }
        Page again(ini);
        QVERIFY(again.checked("选择框6"));
        QVERIFY(!again.checked("选择框7"));
        // 选择框7 is enabled here only because 选择框6 was stored as checked and this page loaded it.
        QVERIFY(again.find<QCheckBox>("选择框7")->isEnabled());
        QCOMPARE(again.find<QComboBox>("组合框1")->currentText(), QString("删除图片"));
        QVERIFY(again.checked("单选框3"));
        QCOMPARE(again.find<QLineEdit>("编辑框4")->text(), QString("http://shop.example.com/链接"));
        QVERIFY(again.checked("单选框1") && !again.checked("单选框2"));
        QCOMPARE(again.values.failurePolicy, 2);
        QCOMPARE(again.values.packageType, 4);
    }

    void replacementWithoutTextStopsTheSave() {
        testing_support::TempDir dir;
        const std::string ini = dir.file("options/options.ini");
        Page page(ini);
        page.find<QRadioButton>("单选框3")->setChecked(true);
        page.find<QRadioButton>("单选框1")->setChecked(true);
        gui_tests::MessageRecorder messages;
        page.save();
        // The file shows how far the save got: qcl already holds 3 from 单选框3, but SAVE/type was
        // never written, and Read gives an empty string for it.
        QCOMPARE(messages.messages.at(0).text, QString("请填写待替换链接！"));
        QCOMPARE(messages.messages.at(0).title, QString("信息："));
        QCOMPARE(IniFile::Read(ini, "DL_PIC", "qcl"), std::string("3"));
        QCOMPARE(IniFile::Read(ini, "SAVE", "type"), std::string());
        QCOMPARE(page.values.packageType, 5); // unsaved choices do not reach the run
    }

    void garbledOptionsFileLoads() {
        testing_support::TempDir dir;
        const std::string ini = dir.file("options.ini");
        // The explicit length of 13 keeps the embedded NUL byte; constructing from a C string
        // would stop at it.
        std::string garbage("\xff\xfe\x00junk[[[\n=\n", 13);
        // CRLF line endings, plus fall=9 and qcl=x, which match no choice.
        garbage += "[DL_PIC]\r\nfall=9\r\nqcl=x\r\ndownload=\xd5\xe6\r\n";
        // A 20000-character line sits between the sections, and type=44 matches no package choice.
        garbage += std::string(20000, 'z') + "\n[SAVE]\ntype=44\n";
        testing_support::WriteFileBytes(ini, garbage);
        Page page(ini);
        // Values that match no choice leave their controls unset.
        QCOMPARE(page.find<QComboBox>("组合框1")->currentIndex(), -1);
        QCOMPARE(page.values.failurePolicy, 0);
        QVERIFY(!page.checked("单选框5") && !page.checked("单选框4") && !page.checked("单选框3"));
        QVERIFY(page.checked("选择框6")); // "真" in GBK
        // Even with type=44 in the file, 单选框2 and packageType 5 remain as they are with no file.
        QVERIFY(page.checked("单选框2"));
        QCOMPARE(page.values.packageType, 5);

        gui_tests::MessageRecorder messages;
        // The unset combo box blocks saving with the failure-policy message.
        page.save();
        QCOMPARE(messages.messages.at(0).text, QString("请设置图片下载失败处理方式"));
        QCOMPARE(messages.messages.at(0).title, QString("信息："));
    }

    // Checking 选择框6 on the open page does not enable 选择框7; only loading a checked 选择框6 does.
    void taobaoOnlyIsEnabledAtLoadOnly() {
        testing_support::TempDir dir;
        const std::string ini = dir.file("options.ini");
        Page page(ini);
        QVERIFY(!page.find<QCheckBox>("选择框7")->isEnabled());
        page.find<QCheckBox>("选择框6")->setChecked(true);
        QVERIFY(!page.find<QCheckBox>("选择框7")->isEnabled());
    }

    // chosen is what the dialog returns. box, directory and baseName are the expected results, and
    // message is the expected notice, with empty meaning none. A name without an extension gets
    // .csv appended. For a.b.csv the base name stops at the first dot, giving "a". A dot only in
    // the folder name empties the box and the base name but keeps the directory.
    void changingThePackagePath_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("directory");
        QTest::addColumn<QString>("baseName");
        QTest::addColumn<QString>("message");
        QTest::newRow("with extension") << "/home/me/out/goods.csv"
                                        << "/home/me/out/goods.csv"
                                        << "/home/me/out/"
                                        << "goods"
                                        << "";
        QTest::newRow("without extension") << "/home/me/out/goods"
                                           << "/home/me/out/goods.csv"
                                           << "/home/me/out/"
                                           << "goods"
                                           << "";
        QTest::newRow("two dots") << "/home/me/out/a.b.csv"
                                  << "/home/me/out/a.b.csv"
                                  << "/home/me/out/"
                                  << "a"
                                  << "";
        QTest::newRow("Chinese name") << "/home/me/数据/宝贝.csv"
                                      << "/home/me/数据/宝贝.csv"
                                      << "/home/me/数据/"
                                      << "宝贝"
                                      << "";
        QTest::newRow("a point in the folder only") << "/home/me/data.old/goods"
                                                    << ""
                                                    << "/home/me/data.old/"
                                                    << ""
                                                    << "请检查文件名是否正确！";
    }

    void changingThePackagePath() {
        QFETCH(QString, chosen);
        QFETCH(QString, box);
        QFETCH(QString, directory);
        QFETCH(QString, baseName);
        QFETCH(QString, message);
        collect::ProductList list;
        gui::CollectPage page(list);
        // The default path gives a known starting point: base name aliT10.
        page.setDefaultSavePath("/opt/tallowmere/aliT10.csv");
        QCOMPARE(page.savePathParts().packageBaseName, std::string("aliT10"));

        std::vector<gui::FileDialogRequest> requests;
        // The hook replaces the real dialog. It records every request and answers with the row's
        // chosen path.
        gui::FileDialog::setTestHook([&](const gui::FileDialogRequest& request) {
            requests.push_back(request);
            return chosen;
        });
        gui_tests::MessageRecorder messages;
        QTest::mouseClick(page.findChild<QPushButton*>("添加到列表2"), Qt::LeftButton);
        // The hook is cleared right after the click, so it does not carry over into later tests.
        gui::FileDialog::setTestHook({});

        QCOMPARE(requests.size(), 1u);
        QCOMPARE(requests[0].name, QString("通用对话框1"));
        QCOMPARE(requests[0].filter, QString("逗号分隔符文件(*.csv)|*.csv"));
        QCOMPARE(requests[0].defaultExtension, QString(".csv"));
        QCOMPARE(page.findChild<QLineEdit*>("编辑框3")->text(), box);
        // The stored path and its parts are GBK bytes, so they are converted to UTF-8 before being
        // compared with the Qt strings.
        QCOMPARE(text::GbkToUtf8(page.savePathText()), box.toStdString());
        QCOMPARE(text::GbkToUtf8(page.savePathParts().saveDirectory), directory.toStdString());
        QCOMPARE(text::GbkToUtf8(page.savePathParts().packageBaseName), baseName.toStdString());
        if (message.isEmpty()) {
            QVERIFY(messages.messages.empty());
        } else {
            QCOMPARE(messages.messages.size(), 1u);
            QCOMPARE(messages.messages[0].text, message);
            QCOMPARE(messages.messages[0].title, QString("提示"));
        }
    }

    void cancellingThePathDialogChangesNothing() {
        collect::ProductList list;
        gui::CollectPage page(list);
        page.setDefaultSavePath("/opt/tallowmere/aliT10.csv");
        // An empty QString from the hook stands for cancelling the dialog, and the default path
        // and directory must survive it.
        gui::FileDialog::setTestHook([](const gui::FileDialogRequest&) { return QString(); });
        QTest::mouseClick(page.findChild<QPushButton*>("添加到列表2"), Qt::LeftButton);
        gui::FileDialog::setTestHook({});
        QCOMPARE(page.findChild<QLineEdit*>("编辑框3")->text(),
                 QString("/opt/tallowmere/aliT10.csv"));
        QCOMPARE(page.savePathParts().saveDirectory, std::string("/opt/tallowmere/"));
    }
};

TALLOWMERE_GUI_TEST_MAIN(SettingsTest)
#include "SettingsTest.moc"
