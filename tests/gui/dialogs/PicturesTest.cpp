/*
 * Loads each picture from the Qt resources built into the program, one data row per picture: seven
 * navigation items, six banners, the splash, the icon and the exit picture. It checks that each
 * one decodes and has its expected pixel size.
 */
#include "DialogsTests.h"

#include <QImage>
#include <QTest>

void PicturesTest::everyPictureIsCompiledIn_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    for (int item = 1; item <= 7; ++item)
        QTest::addRow("navigation item %d", item)
            << QStringLiteral(":/gui/nav/%1.png").arg(item) << QSize(65, 58);
    for (int banner = 1; banner <= 6; ++banner)
        QTest::addRow("banner %d", banner)
            << QStringLiteral(":/gui/banner/%1.png").arg(banner) << QSize(704, 38);
    QTest::newRow("splash") << QStringLiteral(":/gui/splash.png") << QSize(460, 280);
    QTest::newRow("icon") << QStringLiteral(":/gui/icon.png") << QSize(128, 128);
    QTest::newRow("exit") << QStringLiteral(":/gui/exit.png") << QSize(40, 40);
}

void PicturesTest::everyPictureIsCompiledIn() {
    QFETCH(QString, path);
    QFETCH(QSize, size);
    const QImage picture(path);
    // A missing resource gives a null image, and the path names the failing row.
    QVERIFY2(!picture.isNull(), qPrintable(path));
    QCOMPARE(picture.size(), size);
}
