/*
 * Builds the yes-or-no question box and checks that it has no owner, is application-modal, shows
 * plain text and has only the buttons 是 and 否. Enter chooses 是 and Escape chooses 否. It also
 * checks that the buttons keep a usable width once the window skin's style sheet is applied to the
 * whole application.
 */
#include "gui/dialogs/QuestionBox.h"
#include "DialogsTests.h"
#include "gui/WindowSkin.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTest>

using gui::QuestionBox;

void QuestionBoxTest::boxAsksWithYesAndNoInChinese() {
    const auto box = QuestionBox::build(
        QStringLiteral("上次程序没有正常退出。\r\n要恢复这个宝贝列表吗？"), QStringLiteral("提示"));

    QCOMPARE(box->parentWidget(), nullptr);
    QCOMPARE(box->windowModality(), Qt::ApplicationModal);
    QCOMPARE(box->icon(), QMessageBox::NoIcon);
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QCOMPARE(box->windowTitle(), QStringLiteral("提示"));
    QCOMPARE(box->buttons().size(), 2);
    QCOMPARE(box->button(QMessageBox::Yes)->text(), QStringLiteral("是"));
    QCOMPARE(box->button(QMessageBox::No)->text(), QStringLiteral("否"));
    QCOMPARE(box->defaultButton(), box->button(QMessageBox::Yes));
    QCOMPARE(box->escapeButton(), box->button(QMessageBox::No));
}

// Under the window skin's style sheet the buttons keep a button's width instead of shrinking
// to their one character.
void QuestionBoxTest::buttonsKeepTheirWidthUnderTheSkin() {
    // The style in use before the skin is applied; it is put back at the end so that later tests
    // run under it again.
    const QString styleName = QApplication::style()->name();
    gui::ApplyWindowSkin(*qApp);
    const auto box =
        QuestionBox::build(QStringLiteral("要恢复这个宝贝列表吗？"), QStringLiteral("提示"));
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    for (QAbstractButton* button : box->buttons()) {
        // At least 60 pixels, and at least the text's width plus 16, so that a one-character label
        // such as 是 still gets a full-size button.
        QVERIFY2(button->width() >= 60, qPrintable(button->text()));
        QVERIFY(button->width() >= button->fontMetrics().horizontalAdvance(button->text()) + 16);
    }
    box->hide();
    qApp->setStyleSheet(QString());
    QApplication::setStyle(styleName);
}
