/*
 * Tests the window shown when a run ends. It checks the window's title, size and count labels for
 * given CompletionCounts, and when the notice that the file was not written appears. It also
 * checks where the window is placed: the pure helpers placeOnScreen and placeOnWindow are tried
 * with fixed rectangles, and open() is tried on the real screen and beside a real main window.
 * Each label is found by its object name.
 */
#include "gui/dialogs/CompletionWindow.h"
#include "DialogsTests.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTest>

using gui::CompletionWindow;
using package::CompletionCounts;

namespace {

// Looks a label up by its object name. It gives "(missing)" when there is none, so a failed lookup
// shows up as a readable QCOMPARE mismatch instead of a null dereference.
QString LabelText(const QWidget& window, const char* name) {
    auto* label = window.findChild<QLabel*>(QString::fromUtf8(name));
    return label ? label->text() : QStringLiteral("(missing)");
}

} // namespace

// Each row is total, rows and failed. The counts go into the labels unchanged, so a large value
// such as 1000 must show in full.
void CompletionWindowTest::labelsShowTheCountsOfTheRun_data() {
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("failed");
    QTest::newRow("10 products, 8 rows") << 10 << 8 << 2;
    QTest::newRow("all written") << 1 << 1 << 0;
    QTest::newRow("a full list") << 1000 << 999 << 1;
}

void CompletionWindowTest::labelsShowTheCountsOfTheRun() {
    QFETCH(int, total);
    QFETCH(int, rows);
    QFETCH(int, failed);
    // The fourth field is true here, so the not-written notice must be absent in every row.
    const CompletionWindow window(CompletionCounts{total, rows, failed, true});

    QCOMPARE(window.windowTitle(), QStringLiteral("复制完成！"));
    QCOMPARE(window.size(), QSize(212, 148));
    QCOMPARE(LabelText(window, "透明标签1"), QStringLiteral("复制已经完成：\r\n"));
    QCOMPARE(LabelText(window, "透明标签4"), QStringLiteral("下载总数： %1").arg(total));
    QCOMPARE(LabelText(window, "透明标签2"), QStringLiteral("成功下载： %1").arg(rows));
    QCOMPARE(LabelText(window, "透明标签3"), QStringLiteral("下载失败： %1").arg(failed));
    QVERIFY(!window.findChild<QLabel*>(QStringLiteral("文件写失败")));
}

// The notice appears only for {3, 0, 3, false}. An empty CompletionCounts{} and a run whose fifth
// field is false both leave it out.
void CompletionWindowTest::unwrittenPackageIsSaidSo() {
    const CompletionWindow failedRun(CompletionCounts{3, 0, 3, false});
    QCOMPARE(LabelText(failedRun, "文件写失败"), QStringLiteral("文件写失败！请检查保存路径"));
    QCOMPARE(LabelText(failedRun, "透明标签3"), QStringLiteral("下载失败： 3"));

    // Opened without a run (the small trigger button): nothing was to be written.
    const CompletionWindow noRun(CompletionCounts{});
    QVERIFY(!noRun.findChild<QLabel*>(QStringLiteral("文件写失败")));
    QCOMPARE(LabelText(noRun, "透明标签4"), QStringLiteral("下载总数： 0"));

    // A run that still goes has written nothing yet: its counts only.
    const CompletionWindow running(CompletionCounts{10, 4, 1, false, false});
    QVERIFY(!running.findChild<QLabel*>(QStringLiteral("文件写失败")));
    QCOMPARE(LabelText(running, "透明标签2"), QStringLiteral("成功下载： 4"));
}

// The expected corner is screen right minus width minus 10, and screen bottom minus height minus
// 30, offset by the screen's origin. For 1920 x 1080 that is 1920 - 212 - 10 = 1698 and 1080 - 148
// - 30 = 902. On the second screen it is 1920 + 1280 - 222 = 2978 and 1024 - 178 = 846.
void CompletionWindowTest::cornerFollowsTheWholeScreen_data() {
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QPoint>("corner");
    QTest::newRow("1920 x 1080") << QRect(0, 0, 1920, 1080) << QPoint(1698, 902);
    QTest::newRow("800 x 600") << QRect(0, 0, 800, 600) << QPoint(578, 422);
    QTest::newRow("second screen") << QRect(1920, 0, 1280, 1024) << QPoint(2978, 846);
}

void CompletionWindowTest::cornerFollowsTheWholeScreen() {
    QFETCH(QRect, screen);
    QFETCH(QPoint, corner);
    QCOMPARE(CompletionWindow::placeOnScreen(screen, QSize(212, 148)), corner);
}

void CompletionWindowTest::openedWindowStandsAtTheLowerRight() {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // A QPointer is used so that the check after close() can see whether the window was deleted.
    QPointer<CompletionWindow> window = CompletionWindow::open(CompletionCounts{10, 8, 2, true});
    QVERIFY(window->isVisible());
    QVERIFY(!window->isModal());
    QCOMPARE(window->pos(),
             QPoint(screen.width() - 212 - 10, screen.height() - 148 - 30) + screen.topLeft());

    // It stays until the user closes it, and is gone afterwards.
    QTest::qWait(50);
    QVERIFY(window && window->isVisible());
    window->close();
    // Runs pending deleteLater events, so the QPointer is empty only if closing the window
    // scheduled its deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!window);
}

// Opened for the main window, it stands at that window's lower right, wherever the window is,
// and never off the screen.
void CompletionWindowTest::withAMainWindowItStandsAtThatWindowsCorner() {
    // QRect(0, 0, 1280, 800) has bottom() 799. In the second case 300 + 625 - 178 would pass it,
    // so y is clamped to 799 - 148. In the third case x would be -600 + 703 - 222 = -119, so it is
    // clamped to 0.
    const QRect screen(0, 0, 1280, 800);
    struct Case {
        QRect window;
        QPoint place;
    } cases[] = {
        {{100, 50, 703, 625}, {100 + 703 - 212 - 10, 50 + 625 - 148 - 30}},
        {{500, 300, 703, 625}, {500 + 703 - 212 - 10, 799 - 148}}, // its bottom below the screen
        {{-600, 0, 703, 625}, {0, 625 - 148 - 30}},                // mostly left of the screen
    };
    for (const Case& c : cases)
        QCOMPARE(CompletionWindow::placeOnWindow(c.window, QSize(212, 148), screen), c.place);

    QWidget main;
    main.setGeometry(40, 60, 703, 595);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QPointer<CompletionWindow> window =
        CompletionWindow::open(CompletionCounts{10, 8, 2, true}, &main);
    // The expected place uses the main window's frame geometry, including its decorations, where
    // right() + 1 is its outer right edge.
    const QRect frame = main.frameGeometry();
    QCOMPARE(window->pos(), QPoint(frame.right() + 1 - 212 - 10, frame.bottom() + 1 - 148 - 30));
    window->close();
}
