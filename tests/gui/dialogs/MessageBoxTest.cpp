/*
 * Checks the message box in two ways: with a test hook installed, MessageBox::show and showGbk
 * hand the text and title to the hook instead of opening a window, and MessageBox::build returns
 * the box itself so its settings can be read without running it. An empty title, whether an empty
 * QString or an empty std::string, becomes 信息：, and any other title is kept as given.
 */
#include "gui/dialogs/MessageBox.h"
#include "DialogsTests.h"

#include "text/Gbk.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using gui::MessageBox;

namespace {

struct Shown {
    QString text;
    QString title;
};

} // namespace

// Resets the hook after every test: each hook captures a local vector by reference, and a hook
// left installed would write into that vector after its test had returned.
void MessageBoxTest::cleanup() {
    MessageBox::setTestHook({});
}

void MessageBoxTest::hookRecordsTheMessageWithItsTitle_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shownTitle");
    QTest::newRow("no title") << QString() << QStringLiteral("信息：");
    QTest::newRow("提示") << QStringLiteral("提示") << QStringLiteral("提示");
    QTest::newRow("温馨提示：") << QStringLiteral("温馨提示：") << QStringLiteral("温馨提示：");
}

void MessageBoxTest::hookRecordsTheMessageWithItsTitle() {
    QFETCH(QString, title);
    QFETCH(QString, shownTitle);
    std::vector<Shown> shown;
    MessageBox::setTestHook([&](const QString& text, const QString& t) {
        shown.push_back({text, t});
    });

    MessageBox::show(QStringLiteral("请检查文件名是否正确！"), title);

    QCOMPARE(shown.size(), std::size_t{1});
    QCOMPARE(shown[0].text, QStringLiteral("请检查文件名是否正确！"));
    QCOMPARE(shown[0].title, shownTitle);
    // No QMessageBox window is open, so the hooked call showed nothing on screen.
    for (QWidget* window : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<QMessageBox*>(window));
}

void MessageBoxTest::engineTextsArriveAsTheirCharacters() {
    using namespace text::literals;
    std::vector<Shown> shown;
    MessageBox::setTestHook([&](const QString& text, const QString& t) {
        shown.push_back({text, t});
    });

    // The _gbk literals give GBK bytes, and the hook receives them decoded to the same characters.
    MessageBox::showGbk("宝贝列表文件读取失败，列表没有改变！"_gbk, "温馨提示："_gbk);
    MessageBox::showGbk("已经保存！"_gbk, std::string());

    QCOMPARE(shown.size(), std::size_t{2});
    QCOMPARE(shown[0].text, QStringLiteral("宝贝列表文件读取失败，列表没有改变！"));
    QCOMPARE(shown[0].title, QStringLiteral("温馨提示："));
    QCOMPARE(shown[1].title, QStringLiteral("信息："));
}

void MessageBoxTest::boxHasNoOwnerNoIconAndOnlyOk() {
    const auto box = MessageBox::build(QStringLiteral("  <b>不是网页</b>\r\n第二行"), QString());

    QCOMPARE(box->parentWidget(), nullptr);
    QCOMPARE(box->windowModality(), Qt::ApplicationModal);
    QCOMPARE(box->icon(), QMessageBox::NoIcon);
    QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box->windowTitle(), QStringLiteral("信息："));
    // Texts are shown as they are, never read as markup.
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QCOMPARE(box->text(), QStringLiteral("  <b>不是网页</b>\r\n第二行"));
    // Qt's own button text comes in Chinese.
    QCOMPARE(box->button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
}
