// Tab 图片与用词 of the settings page through the options file: every setting off at first,
// saved settings in force and back after a restart, and a form the engine refuses.

#include "gui/PicturesWordsTab.h"
#include "GuiTestSupport.h"
#include "gui/SettingsPage.h"
#include "settings/IniFile.h"
#include "support/TempDir.h"
#include "text/Gbk.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>

#include <filesystem>

using namespace text::literals;
using settings::IniFile;

namespace {

// Drives the 图片与用词 tab of a SettingsPage built on a temporary options file, through its named
// controls and its save button. Page builds the page and loads the options before any test reads
// it. The tests expect every picture and word setting to start off. They expect saved settings to
// take effect only when saved and to come back when a new Page reads the same file, and an
// unusable word list line to be reported while nothing is written.
struct Page {
    explicit Page(const std::string& optionsPath) : page(optionsPath, values) {
        page.loadOptions();
    }
    gui::PicturesWordsTab& tab() { return *page.picturesWordsTab(); }
    template <typename Control> Control* find(const char* name) {
        return page.findChild<Control*>(name);
    }
    void save() { QTest::mouseClick(find<QPushButton>("保存图片与用词"), Qt::LeftButton); }

    // Declared before page, so it is already constructed when page's constructor receives it;
    // swapping the two members would hand page an object not yet built.
    settings::ProgramOptions values;
    gui::SettingsPage page;
};

} // namespace

class PicturesWordsTabTest : public QObject {
    Q_OBJECT

private slots:
    void theThirdTabStartsWithEverythingOff() {
        testing_support::TempDir dir;
        Page page(dir.file("options/options.ini"));
        auto* tabs = page.find<QTabWidget>("选择夹2");
        QCOMPARE(tabs->tabText(2), QString("图片与用词"));
        QCOMPARE(tabs->widget(2), &page.tab());
        QCOMPARE(page.find<QComboBox>("主图尺寸")->currentText(), QString("不处理"));
        QVERIFY(!page.find<QCheckBox>("去除小图")->isChecked());
        QCOMPARE(page.find<QSpinBox>("小图尺寸")->value(), 50);
        // The size box starts disabled while 去除小图 is unchecked.
        QVERIFY(!page.find<QSpinBox>("小图尺寸")->isEnabled());
        QVERIFY(!page.find<QCheckBox>("去除重复图片")->isChecked());
        QVERIFY(!page.find<QCheckBox>("删去禁用词")->isChecked());
        // The shipped list is shown, ready to be edited.
        QVERIFY(page.find<QPlainTextEdit>("禁用词")->toPlainText().contains("\n国家级|\n"));
        QVERIFY(page.tab().settings().pictures.leavesPicturesAlone());
        QVERIFY(page.tab().settings().activeWords() == nullptr);
        QVERIFY(page.tab().loadNotice().empty());
    }

    void savedSettingsAreInForceAndComeBack() {
        testing_support::TempDir dir;
        const std::string ini = dir.file("options/options.ini");
        {
            Page page(ini);
            QSignalSpy changed(&page.tab(), &gui::PicturesWordsTab::settingsChanged);
            // Index 2 of 主图尺寸 is the 800 × 800 choice, which the checks after saving read back as
            // mainSize 800 and as that combo text.
            page.find<QComboBox>("主图尺寸")->setCurrentIndex(2);
            page.find<QCheckBox>("去除小图")->setChecked(true);
            page.find<QSpinBox>("小图尺寸")->setValue(80);
            page.find<QCheckBox>("去除重复图片")->setChecked(true);
            page.find<QCheckBox>("删去禁用词")->setChecked(true);
            page.find<QPlainTextEdit>("禁用词")->setPlainText("# 自己的\n爆款\n");
            QVERIFY(page.tab().settings().pictures.leavesPicturesAlone()); // not saved yet

            gui_tests::MessageRecorder messages;
            page.save();
            // A successful save shows one message and emits settingsChanged once, after which the
            // saved values are in force.
            QCOMPARE(messages.messages.size(), 1u);
            QCOMPARE(messages.messages[0].text, QString("已经保存！"));
            QCOMPARE(changed.count(), 1);
            QCOMPARE(page.tab().settings().pictures.mainSize, 800);
            QCOMPARE(IniFile::Read(ini, "PICTURES", "small_limit"), std::string("80"));
            QCOMPARE(IniFile::Read(ini, "RULES", "forbidden_words"), "真"_gbk);
        }
        // A second Page built on the same file after the first is destroyed stands in for a
        // restart.
        Page again(ini);
        QCOMPARE(again.find<QComboBox>("主图尺寸")->currentText(),
                 QString("800 × 800 像素白底方图"));
        QVERIFY(again.find<QCheckBox>("去除小图")->isChecked());
        QCOMPARE(again.find<QSpinBox>("小图尺寸")->value(), 80);
        QVERIFY(again.find<QCheckBox>("去除重复图片")->isChecked());
        QCOMPARE(again.find<QPlainTextEdit>("禁用词")->toPlainText(), QString("# 自己的\n爆款\n"));
        const rules::ForbiddenWords* words = again.tab().settings().activeWords();
        QVERIFY(words != nullptr);
        // The saved list is in force after reload: 爆款 is removed from 爆款杯, leaving 杯.
        QCOMPARE(words->removeFrom("爆款杯"_gbk), "杯"_gbk);
    }

    void aListLineThatCannotBeUsedIsSaidAndNothingChanges() {
        testing_support::TempDir dir;
        const std::string ini = dir.file("options/options.ini");
        Page page(ini);
        page.find<QCheckBox>("删去禁用词")->setChecked(true);
        page.find<QPlainTextEdit>("禁用词")->setPlainText("好\n|坏\n");
        gui_tests::MessageRecorder messages;
        page.save();
        QCOMPARE(messages.messages.size(), 1u);
        QCOMPARE(messages.messages[0].text,
                 QString("禁用词第2行无法使用，每行应为：禁用词 或 禁用词|替换词"));
        QVERIFY(page.tab().settings().activeWords() == nullptr);
        // The refused save leaves no options file behind and no word list in force.
        QVERIFY(!std::filesystem::exists(ini));
    }
};

TALLOWMERE_GUI_TEST_MAIN(PicturesWordsTabTest)
#include "PicturesWordsTabTest.moc"
