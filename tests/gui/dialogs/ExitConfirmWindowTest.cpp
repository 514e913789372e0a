/*
 * Tests the exit confirmation dialog. It checks each control's name, geometry and text, and that
 * the two buttons, Escape and the close box end the dialog with the matching result while a click
 * on the picture does not. It also checks that the static ask() defers to a hook set with
 * setTestHook. The dialog is opened with open(), so the test keeps running while it is shown.
 */
#include "gui/dialogs/ExitConfirmWindow.h"
#include "DialogsTests.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using gui::ExitConfirmWindow;

void ExitConfirmWindowTest::cleanup() {
    // Clears the hook with an empty function, so later tests get the real dialog.
    ExitConfirmWindow::setTestHook({});
}

void ExitConfirmWindowTest::controlsStandInTheirPlaces_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("text");
    QTest::newRow("question") << QStringLiteral("标签1") << QRect(68, 20, 168, 40)
                              << QStringLiteral("你是否确定退出程序！");
    // The picture is a tool button with no text, so its text is compared with an empty string.
    QTest::newRow("picture") << QStringLiteral("图形按钮1") << QRect(16, 27, 40, 40) << QString();
    QTest::newRow("confirm") << QStringLiteral("按钮1") << QRect(88, 89, 72, 26)
                             << QStringLiteral("确 定");
    QTest::newRow("cancel") << QStringLiteral("按钮2") << QRect(168, 90, 72, 26)
                            << QStringLiteral("取 消");
}

void ExitConfirmWindowTest::controlsStandInTheirPlaces() {
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(QString, text);
    ExitConfirmWindow window;
    QCOMPARE(window.windowTitle(), QStringLiteral("退出程序？"));
    QCOMPARE(window.size(), QSize(273, 163));
    auto* control = window.findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), place);
    // Checks the text only when the control is a label or a button, chosen by qobject_cast.
    if (auto* label = qobject_cast<QLabel*>(control))
        QCOMPARE(label->text(), text);
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        QCOMPARE(button->text(), text);
}

void ExitConfirmWindowTest::answers_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("result");
    QTest::newRow("确 定") << QStringLiteral("按钮1") << int(QDialog::Accepted);
    QTest::newRow("取 消") << QStringLiteral("按钮2") << int(QDialog::Rejected);
    // QDialog rejects on Escape and when closed, so both must give Rejected just as the cancel
    // button does.
    QTest::newRow("Escape") << QStringLiteral("escape") << int(QDialog::Rejected);
    QTest::newRow("close box") << QStringLiteral("close") << int(QDialog::Rejected);
}

void ExitConfirmWindowTest::answers() {
    QFETCH(QString, action);
    QFETCH(int, result);
    ExitConfirmWindow window;
    QSignalSpy finished(&window, &QDialog::finished);
    window.open();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    if (action == QStringLiteral("escape"))
        QTest::keyClick(&window, Qt::Key_Escape);
    else if (action == QStringLiteral("close"))
        window.close();
    else
        QTest::mouseClick(window.findChild<QPushButton*>(action), Qt::LeftButton);

    // Exactly one finished signal is expected, so the dialog must end once and give only the
    // matching result.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), result);
    QVERIFY(!window.isVisible());
}

void ExitConfirmWindowTest::pictureIsOnlyADecoration() {
    ExitConfirmWindow window;
    QSignalSpy finished(&window, &QDialog::finished);
    window.open();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* picture = window.findChild<QToolButton*>(QStringLiteral("图形按钮1"));
    QVERIFY(!picture->icon().isNull());

    QTest::mouseClick(picture, Qt::LeftButton);

    QCOMPARE(finished.size(), 0);
    QVERIFY(window.isVisible());
    // Closes the dialog, which the click on the picture left open.
    window.reject();
}

void ExitConfirmWindowTest::askIsAnsweredByTheHook() {
    for (bool answer : {true, false}) {
        int asked = 0;
        // The hook captures answer and asked by reference, and each pass of the loop installs a
        // new one. Asked counting 1 shows that ask() calls the hook once and returns its answer
        // unchanged.
        ExitConfirmWindow::setTestHook([&] {
            ++asked;
            return answer;
        });
        QCOMPARE(ExitConfirmWindow::ask(), answer);
        QCOMPARE(asked, 1);
    }
}
