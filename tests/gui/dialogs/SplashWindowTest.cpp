/*
 * Checks the splash window's layout and its start-up feedback. Three controls, found by their
 * object names, sit at fixed places in a frameless, untitled window of 460 by 334 pixels.
 * setStatus and setProgress change the status label and the 0 to 100 progress bar independently of
 * each other.
 */
#include "gui/dialogs/SplashWindow.h"
#include "DialogsTests.h"

#include <QLabel>
#include <QProgressBar>
#include <QTest>

using gui::SplashWindow;

void SplashWindowTest::controlsStandInTheirPlaces_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    QTest::newRow("picture") << QStringLiteral("图片框1") << QRect(0, 0, 460, 280);
    QTest::newRow("status") << QStringLiteral("透明标签1") << QRect(70, 285, 320, 16);
    QTest::newRow("progress") << QStringLiteral("进度条1") << QRect(16, 304, 427, 24);
}

void SplashWindowTest::controlsStandInTheirPlaces() {
    QFETCH(QString, name);
    QFETCH(QRect, place);
    SplashWindow splash;
    auto* control = splash.findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), place);
}

void SplashWindowTest::windowHasNoCaptionAndItsPicture() {
    SplashWindow splash;
    // The 280-pixel picture, the status line at 285 and the progress bar ending at 304 + 24 = 328
    // all fit in the 334-pixel height.
    QCOMPARE(splash.size(), QSize(460, 334));
    QVERIFY(splash.windowTitle().isEmpty());
    QVERIFY(splash.windowFlags().testFlag(Qt::FramelessWindowHint));
    const QPixmap picture = splash.findChild<QLabel*>(QStringLiteral("图片框1"))->pixmap();
    QCOMPARE(picture.size(), QSize(460, 280));
}

void SplashWindowTest::startUpStepsShowTheirStatusAndProgress() {
    SplashWindow splash;
    splash.show();
    auto* status = splash.findChild<QLabel*>(QStringLiteral("透明标签1"));
    auto* progress = splash.findChild<QProgressBar*>(QStringLiteral("进度条1"));
    QCOMPARE(progress->minimum(), 0);
    QCOMPARE(progress->maximum(), 100);

    splash.setStatus(QStringLiteral("正在连接服务器--"));
    QCOMPARE(status->text(), QStringLiteral("正在连接服务器--"));
    splash.setStatus(QStringLiteral("正在加载预定信息--"));
    for (int value : {65, 85, 100}) {
        splash.setProgress(value);
        QCOMPARE(progress->value(), value);
    }
    // Setting the progress leaves the last status text in place.
    QCOMPARE(status->text(), QStringLiteral("正在加载预定信息--"));
}
