// The notification-area icon against a real notification area: the trayer panel on a virtual X
// display (run by CTest under xvfb-run). The icon's window must be embedded in the panel, show
// its tooltip, answer the mouse, and come back when the panel is restarted.

#include "gui/dialogs/TrayIcon.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QWidget>

#include <xcb/xcb.h>

#include <memory>

using gui::TrayIcon;

namespace {

// Upper bound in milliseconds for every wait on the tray, the panel process and the widgets.
constexpr int WaitMs = 3000;
// Given to the icon as its tooltip and compared with the text the tooltip shows.
const QString Caption = QStringLiteral("Tallowmere V2.15");

// The widget Qt embeds into the notification area for the icon (one while a tray exists).
QWidget* IconWindow() {
    // Matched by class name because Qt's tray widget is not a public type. The first match is
    // returned, and nullptr when no tray widget exists.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qstrcmp(widget->metaObject()->className(), "QSystemTrayIconSys") == 0)
            return widget;
    return nullptr;
}

// True when the X window of w has been reparented into another window (the tray's).
bool Embedded(QWidget* w) {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!w || !x11)
        return false;
    // Asks the X server for the window's parent. The reply is allocated by xcb and released with
    // free, and a missing reply counts as not embedded.
    xcb_connection_t* connection = x11->connection();
    const xcb_query_tree_cookie_t cookie =
        xcb_query_tree(connection, static_cast<xcb_window_t>(w->winId()));
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> tree(
        xcb_query_tree_reply(connection, cookie, nullptr), &free);
    // A top-level window that has not been embedded is a child of the root window, so any other
    // parent means the tray has taken it in.
    return tree && tree->parent != tree->root;
}

bool IconEmbedded() {
    return Embedded(IconWindow());
}

// Relies on the X11 interface being present, which init verifies before any test runs.
bool WindowExists(xcb_window_t window) {
    xcb_connection_t* connection =
        qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window),
                                        nullptr),
        &free);
    // A window that no longer exists makes the attribute request fail, so the reply comes back
    // null.
    return attributes != nullptr;
}

} // namespace

// Each test gets a freshly started tray panel and a new icon from init, and cleanup destroys the
// icon before killing the panel.
class TrayIconTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void iconStandsInTheTrayWithItsToolTip();
    void doubleClickBringsBackTheHiddenWindow();
    void singleClickDoesNothing();
    void rightClickMenuAsksToExit();
    void menuBringsBackTheHiddenWindow();
    void iconComesBackWhenTheTrayRestarts();
    void iconLeavesTheTrayWithTheProgram();

private:
    void startTray();
    void stopTray();

    QProcess tray_;
    std::unique_ptr<TrayIcon> icon_;
};

void TrayIconTest::startTray() {
    // Starts the panel program named by TRAYER_PROGRAM as a 120 by 32 pixel notification area at
    // the top right, for the icon to embed into.
    tray_.start(QStringLiteral(TRAYER_PROGRAM),
                {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                 QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("pixel"),
                 QStringLiteral("--width"), QStringLiteral("120"), QStringLiteral("--height"),
                 QStringLiteral("32")});
    QVERIFY(tray_.waitForStarted(WaitMs));
}

void TrayIconTest::stopTray() {
    // Does nothing when the panel is already gone, as after a restart test that stopped it and
    // failed before starting it again.
    if (tray_.state() == QProcess::NotRunning)
        return;
    tray_.kill();
    tray_.waitForFinished(WaitMs);
}

void TrayIconTest::init() {
    QVERIFY2(qApp->nativeInterface<QNativeInterface::QX11Application>(),
             "needs an X display (run under xvfb-run)");
    startTray();
    // The icon is made only once the tray is available, and the test then waits until the icon's
    // window has actually been reparented into the panel.
    QVERIFY(QTest::qWaitFor(&TrayIcon::available, WaitMs));
    icon_ = std::make_unique<TrayIcon>(Caption);
    icon_->show();
    QVERIFY(QTest::qWaitFor(&IconEmbedded, WaitMs));
}

void TrayIconTest::cleanup() {
    icon_.reset();
    stopTray();
}

void TrayIconTest::iconStandsInTheTrayWithItsToolTip() {
    QVERIFY(icon_->isVisible());
    QCOMPARE(icon_->toolTip(), Caption);

    QWidget* window = IconWindow();
    const QPoint inside = window->rect().center();
    // Sends the tool-tip help event straight to the icon window at its centre instead of moving
    // the mouse there.
    QHelpEvent hover(QEvent::ToolTip, inside, window->mapToGlobal(inside));
    QApplication::sendEvent(window, &hover);
    QVERIFY(QTest::qWaitFor([] { return QToolTip::isVisible(); }, WaitMs));
    QCOMPARE(QToolTip::text(), Caption);
    QToolTip::hideText();
}

void TrayIconTest::doubleClickBringsBackTheHiddenWindow() {
    QWidget mainWindow;
    mainWindow.setWindowTitle(Caption);
    mainWindow.resize(300, 200);
    connect(icon_.get(), &TrayIcon::showWindowRequested, &mainWindow, [&] {
        mainWindow.showNormal();
        mainWindow.activateWindow();
    });
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
    // Minimized and then hidden, so the slot's showNormal must both show the window and undo the
    // minimizing.
    mainWindow.showMinimized();
    mainWindow.hide(); // the close box hides the window
    QVERIFY(!mainWindow.isVisible());

    QTest::mouseDClick(IconWindow(), Qt::LeftButton);

    QVERIFY(QTest::qWaitFor([&] { return mainWindow.isVisible(); }, WaitMs));
    QVERIFY(!mainWindow.isMinimized());
    QVERIFY(icon_->isVisible());
}

void TrayIconTest::singleClickDoesNothing() {
    QSignalSpy showRequests(icon_.get(), &TrayIcon::showWindowRequested);
    QSignalSpy exitRequests(icon_.get(), &TrayIcon::exitRequested);

    QTest::mouseClick(IconWindow(), Qt::LeftButton);
    // Gives any delayed reaction to the click time to arrive before checking that none came.
    QTest::qWait(100);

    QCOMPARE(showRequests.size(), 0);
    QCOMPARE(exitRequests.size(), 0);
    QVERIFY(!icon_->menu()->isVisible());
}

void TrayIconTest::rightClickMenuAsksToExit() {
    QSignalSpy exitRequests(icon_.get(), &TrayIcon::exitRequested);
    QMenu* menu = icon_->menu();
    QCOMPARE(menu->title(), QStringLiteral("系统菜单"));
    QCOMPARE(menu->actions().size(), 2);

    QTest::mouseClick(IconWindow(), Qt::RightButton);
    QVERIFY(QTest::qWaitFor([&] { return menu->isVisible(); }, WaitMs));
    QAction* exit = menu->actions().last();
    QCOMPARE(exit->text(), QStringLiteral("退出程序"));
    // The signal is counted right after the click, so exitRequested must be emitted while the
    // click is being handled.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(exit).center());

    QCOMPARE(exitRequests.size(), 1);
    QVERIFY(QTest::qWaitFor([&] { return !menu->isVisible(); }, WaitMs));
}

void TrayIconTest::menuBringsBackTheHiddenWindow() {
    // Where the desktop reports no double click on the icon, its menu's first item does it.
    QWidget mainWindow;
    mainWindow.resize(300, 200);
    connect(icon_.get(), &TrayIcon::showWindowRequested, &mainWindow, &QWidget::showNormal);
    QSignalSpy exitRequests(icon_.get(), &TrayIcon::exitRequested);
    QVERIFY(!mainWindow.isVisible());

    QMenu* menu = icon_->menu();
    QTest::mouseClick(IconWindow(), Qt::RightButton);
    QVERIFY(QTest::qWaitFor([&] { return menu->isVisible(); }, WaitMs));
    QAction* showWindow = menu->actions().first();
    QCOMPARE(showWindow->text(), QStringLiteral("显示主窗口"));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(showWindow).center());

    QVERIFY(QTest::qWaitFor([&] { return mainWindow.isVisible(); }, WaitMs));
    QCOMPARE(exitRequests.size(), 0);
    QVERIFY(QTest::qWaitFor([&] { return !menu->isVisible(); }, WaitMs));
}

void TrayIconTest::iconComesBackWhenTheTrayRestarts() {
    stopTray();
    // Killing the panel makes the tray unavailable and unembeds the icon window before the
    // restart.
    QVERIFY(QTest::qWaitFor([] { return !TrayIcon::available(); }, WaitMs));
    QVERIFY(QTest::qWaitFor([] { return !IconEmbedded(); }, WaitMs));

    startTray();
    QVERIFY(QTest::qWaitFor(&TrayIcon::available, WaitMs));
    QVERIFY(QTest::qWaitFor(&IconEmbedded, WaitMs));
    QVERIFY(icon_->isVisible());
    QCOMPARE(icon_->toolTip(), Caption);

    // The icon that came back answers like the first one.
    QSignalSpy showRequests(icon_.get(), &TrayIcon::showWindowRequested);
    // The icon window is looked up again after the restart instead of being kept from before it.
    QTest::mouseDClick(IconWindow(), Qt::LeftButton);
    QCOMPARE(showRequests.size(), 1);
}

void TrayIconTest::iconLeavesTheTrayWithTheProgram() {
    // The X window id is kept so that the X server can still be asked about it after the icon is
    // destroyed.
    const auto window = static_cast<xcb_window_t>(IconWindow()->winId());
    QVERIFY(WindowExists(window));

    icon_.reset();

    QVERIFY(QTest::qWaitFor([&] { return !WindowExists(window); }, WaitMs));
    QCOMPARE(IconWindow(), nullptr);
}

// Creates the application and runs the private slots, each test between init and cleanup. The moc
// output is included because the Q_OBJECT class is declared in this file.
QTEST_MAIN(TrayIconTest)
#include "TrayIconTest.moc"
