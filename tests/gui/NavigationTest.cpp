// The navigation bar driven by the mouse, and what its items do to the main window.

#include "GuiTestSupport.h"
#include "gui/AddressBox.h"
#include "gui/CollectPage.h"
#include "gui/NavigationBar.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTabWidget>
#include <functional>
#include <vector>

using collect::CollectionMode;
using gui::NavigationBar;

namespace {

// Drives the navigation bar with synthetic mouse events, on a bar of its own and inside a started
// main window. The bar-only tests check item geometry, hover and click rules and the separator's
// pixels. The window tests check what each item does to the banner, hint, page, address box and
// collection mode, and that the exit item asks first. The address box tests check its placeholder,
// paste and typing behaviour. kBarY is the height at which every synthetic mouse event hits the
// bar, inside the 64-pixel-high bar that makeBar builds.
constexpr int kBarY = 30;

// Horizontal middle of item index, so a click or move there lands well inside the item and not on
// an edge, which hover treats as outside.
int ItemCentre(int index) {
    return NavigationBar::itemLeft(index) + NavigationBar::kItemWidth / 2;
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int paints = 0;
    // Only counts and always returns false, so every event, paint included, still reaches the
    // widget.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

class NavigationTest : public QObject {
    Q_OBJECT

private:
    // Seven items and a separator after item 5, matching the layout that itemGeometry and the
    // hover and pixel tests expect; 736 pixels leaves room past item 7's right edge at 490, so x =
    // 600 and 650 are empty bar.
    std::unique_ptr<NavigationBar> makeBar() {
        auto bar = std::make_unique<NavigationBar>();
        bar->resize(736, 64);
        for (int index = 1; index <= 7; ++index)
            bar->addItem(QPixmap(), QString("项目%1").arg(index));
        bar->addSeparator(5);
        bar->show();
        return bar;
    }

    // Looks the bar up by object name, so it returns null if the window's bar is named
    // differently.
    NavigationBar* barOf(gui::MainWindow& window) {
        return window.findChild<NavigationBar*>("NavigationBar");
    }

    void clickItem(gui::MainWindow& window, int index) {
        QTest::mouseClick(barOf(window), Qt::LeftButton, {}, QPoint(ItemCentre(index), kBarY));
    }

    QString addressText(gui::MainWindow& window) {
        return window.findChild<QLineEdit*>("编辑框1")->text();
    }

private slots:
    void itemGeometry() {
        // Item n starts at (n - 1) * 65 + n * 5; the separator after item 5 stands at 352.
        const int lefts[] = {5, 75, 145, 215, 285, 355, 425};
        for (int index = 1; index <= 7; ++index)
            QCOMPARE(NavigationBar::itemLeft(index), lefts[index - 1]);
        QCOMPARE(NavigationBar::separatorX(5), 352);
    }

    // The item spacing is 70 and the gap is 5, so each item is 65 wide: item 1 runs from 5 to 70,
    // and both edges count as outside, so hover needs 5 < x < 70. The separator at 352 sits in the
    // gap between item 5's right edge (350) and item 6's left edge (355).
    void hoverFollowsTheMouse_data() {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("hovered");
        QTest::newRow("before the first item") << 3 << 0;
        QTest::newRow("on the first item's left edge") << 5 << 0;
        QTest::newRow("just inside item 1") << 6 << 1;
        QTest::newRow("just inside item 1's right edge") << 69 << 1;
        QTest::newRow("on item 1's right edge") << 70 << 0;
        QTest::newRow("in the gap") << 72 << 0;
        QTest::newRow("item 2") << 100 << 2;
        QTest::newRow("the separator's gap") << 352 << 0;
        QTest::newRow("item 6") << 356 << 6;
        QTest::newRow("item 7") << 489 << 7;
        QTest::newRow("right of the last item") << 600 << 0;
    }

    void hoverFollowsTheMouse() {
        QFETCH(int, x);
        QFETCH(int, hovered);
        auto bar = makeBar();
        // Moving onto item 4 first makes every row a change of hover, so a row expecting 0 proves
        // that hover is cleared and not just left at its start value.
        QTest::mouseMove(bar.get(), QPoint(ItemCentre(4), kBarY));
        QCOMPARE(bar->hoveredIndex(), 4);
        QTest::mouseMove(bar.get(), QPoint(x, kBarY));
        QCOMPARE(bar->hoveredIndex(), hovered);
    }

    // The clicks run in order on one bar, each one relying on the selection the previous one left;
    // clicking the selected item, a gap, a point past the items or with the right button keeps the
    // selection and emits nothing.
    void clickRules() {
        auto bar = makeBar();
        QSignalSpy clicks(bar.get(), &NavigationBar::itemClicked);
        QCOMPARE(bar->selectedIndex(), 1);

        struct Click {
            int x;
            Qt::MouseButton button;
            int selectedAfter;
            int signalledIndex; // 0: no signal
        };
        const Click clicksInOrder[] = {
            {ItemCentre(1), Qt::LeftButton, 1, 0},  // the selected item
            {72, Qt::LeftButton, 1, 0},             // a gap
            {650, Qt::LeftButton, 1, 0},            // beyond the last item
            {ItemCentre(3), Qt::RightButton, 1, 0}, // not the left button
            {ItemCentre(3), Qt::LeftButton, 3, 3},
            {ItemCentre(3), Qt::LeftButton, 3, 0}, // selected now
            {ItemCentre(7), Qt::LeftButton, 7, 7},
            {ItemCentre(1), Qt::LeftButton, 1, 1},
        };
        for (const Click& click : clicksInOrder) {
            // Clearing the spy before each click makes the counts per click and not cumulative.
            clicks.clear();
            QTest::mouseClick(bar.get(), click.button, {}, QPoint(click.x, kBarY));
            QCOMPARE(bar->selectedIndex(), click.selectedAfter);
            if (click.signalledIndex == 0) {
                QCOMPARE(clicks.count(), 0);
            } else {
                QCOMPARE(clicks.count(), 1);
                QCOMPARE(clicks.first().first().toInt(), click.signalledIndex);
            }
        }
    }

    void separatorIsDrawnAfterItemFive() {
        auto bar = makeBar();
        const QImage image = bar->grab().toImage();
        // y = 40 lies below the strip's top at 4 and inside the 64-pixel bar, so it samples the
        // separator where it is drawn.
        const int y = 40;
        // Black at alpha 80 darkens the strip at x = 352 only, from y = 4 down.
        QVERIFY(qGray(image.pixel(352, y)) < qGray(image.pixel(351, y)) - 20);
        // Equal neighbours on both sides show that the darkening is one pixel wide.
        QCOMPARE(image.pixel(351, y), image.pixel(353, y));
        // At y = 2 the separator column matches its neighbour, because the strip starts at y = 4.
        QCOMPARE(image.pixel(352, 2), image.pixel(351, 2));
        // No separator after the other items.
        QCOMPARE(image.pixel(282, y), image.pixel(281, y));
    }

    // Sends an activation change straight to the window and expects the bar to repaint, counted
    // through the event filter.
    void activationRepaintsTheBar() {
        gui_tests::ProgramFolder folder;
        gui_tests::StartedWindow started(folder);
        QVERIFY(started.started);
        PaintCounter counter;
        barOf(*started.window)->installEventFilter(&counter);
        // Flushes the paints from showing the window before the counter is zeroed, so only paints
        // caused by the activation are counted.
        QCoreApplication::processEvents();
        counter.paints = 0;
        QEvent activation(QEvent::ActivationChange);
        QCoreApplication::sendEvent(started.window.get(), &activation);
        QCoreApplication::processEvents();
        QVERIFY(counter.paints > 0);
    }

    void itemsSwitchBannerHintPageAndMode_data() {
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("banner");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("addressCaption");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("mode");
        // Items 5 and 6 keep the mode at None. Items 2, 3 and 4 pick Single, List and Shop, each
        // with its own caption and placeholder, and all three share page 1.
        const auto none = static_cast<int>(CollectionMode::None);
        QTest::newRow("下载配置") << 5 << ":/gui/banner/5.png"
                                  << "可以对采集的一些信息进行设置" << 2 << "商品地址："
                                  << "请输入宝贝地址" << none;
        QTest::newRow("使用帮助") << 6 << ":/gui/banner/6.png"
                                  << "" << 3 << "商品地址："
                                  << "请输入宝贝地址" << none;
        QTest::newRow("单个采集")
            << 2 << ":/gui/banner/2.png"
            << "【单个模式】 就是指定采集一个点宝贝 输入该宝贝地址即可进行采集 可以添加多个" << 1
            << "宝贝地址："
            << "请输入宝贝地址" << static_cast<int>(CollectionMode::Single);
        QTest::newRow("列表采集")
            << 3 << ":/gui/banner/3.png"
            << "【列表模式】 就是仅仅采集某个店铺的一个分类 输入分类的网页地址即可进行采集" << 1
            << "列表地址："
            << "请输入列表地址" << static_cast<int>(CollectionMode::List);
        QTest::newRow("店铺采集")
            << 4 << ":/gui/banner/4.png"
            << "【店铺模式】 就是采集整个店铺的所有宝贝 只需输入店铺的首页地址即可进行采集" << 1
            << "店铺地址："
            << "请输入店铺地址" << static_cast<int>(CollectionMode::Shop);
    }

    void itemsSwitchBannerHintPageAndMode() {
        QFETCH(int, item);
        QFETCH(QString, banner);
        QFETCH(QString, hint);
        QFETCH(int, page);
        QFETCH(QString, addressCaption);
        QFETCH(QString, address);
        QFETCH(int, mode);
        gui_tests::ProgramFolder folder;
        gui_tests::StartedWindow started(folder);
        gui::MainWindow& window = *started.window;
        QCOMPARE(window.findChild<QLabel*>("画板8")->property("picture").toString(),
                 QString(":/gui/banner/1.png"));
        QCOMPARE(window.collectionMode(), CollectionMode::None);
        QSignalSpy modes(&window, &gui::MainWindow::modeChanged);

        clickItem(window, item);
        QCOMPARE(window.findChild<QLabel*>("画板8")->property("picture").toString(), banner);
        QVERIFY(!window.findChild<QLabel*>("画板8")->pixmap().isNull());
        QCOMPARE(window.findChild<QLabel*>("透明标签14")->text(), hint);
        QCOMPARE(window.findChild<QTabWidget*>("高级选择夹1")->currentIndex(), page);
        QCOMPARE(window.findChild<QLabel*>("透明标签1")->text(), addressCaption);
        QCOMPARE(addressText(window), address);
        QCOMPARE(static_cast<int>(window.collectionMode()), mode);
        // A mode change away from None emits modeChanged exactly once, and items that keep None
        // emit nothing.
        QCOMPARE(modes.count(), mode == static_cast<int>(CollectionMode::None) ? 0 : 1);

        // Back to the start page: its banner, no hint, page 0; the mode stays.
        clickItem(window, 1);
        QCOMPARE(window.findChild<QLabel*>("画板8")->property("picture").toString(),
                 QString(":/gui/banner/1.png"));
        QCOMPARE(window.findChild<QLabel*>("透明标签14")->text(), QString());
        QCOMPARE(window.findChild<QTabWidget*>("高级选择夹1")->currentIndex(), 0);
        QCOMPARE(static_cast<int>(window.collectionMode()), mode);
    }

    // Going from item 4 to item 5 and back keeps the same Shop mode, so the typed address stays.
    // Item 2 changes the mode to Single, which resets the box to the Single placeholder.
    void addressSurvivesAVisitButNotAModeChange() {
        gui_tests::ProgramFolder folder;
        gui_tests::StartedWindow started(folder);
        gui::MainWindow& window = *started.window;
        auto* box = window.findChild<QLineEdit*>("编辑框1");

        clickItem(window, 4);
        box->setText("http://shop1.1688.com/");
        clickItem(window, 5);
        clickItem(window, 4);
        QCOMPARE(box->text(), QString("http://shop1.1688.com/"));
        clickItem(window, 2);
        QCOMPARE(box->text(), QString("请输入宝贝地址"));
        QCOMPARE(window.collectionMode(), CollectionMode::Single);
    }

    // A bare AddressBox with no mode shows the Single placeholder, yet it restores nothing on
    // focus-out until switchMode picks a mode.
    void placeholderTextOfTheAddressBox() {
        gui::AddressBox box;
        box.resize(300, 30);
        box.show();
        QCOMPARE(box.text(), QString("请输入宝贝地址"));

        // With no mode chosen, an emptied box stays empty when it loses the focus.
        QTest::mouseClick(&box, Qt::LeftButton);
        QCOMPARE(box.text(), QString());
        QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(&box, &focusOut);
        QCOMPARE(box.text(), QString());

        // After switchMode, focus-out refills an empty box with the current mode's placeholder,
        // here List, even when the emptied text was another mode's placeholder.
        box.switchMode(CollectionMode::List);
        QCOMPARE(box.text(), QString("请输入列表地址"));
        // Any of the three placeholders is emptied by a press, whatever the mode.
        box.setText("请输入店铺地址");
        QTest::mouseClick(&box, Qt::LeftButton);
        QCOMPARE(box.text(), QString());
        QCoreApplication::sendEvent(&box, &focusOut);
        QCOMPARE(box.text(), QString("请输入列表地址"));

        // A typed text is neither emptied nor replaced.
        box.setText("请输入列表地址 ");
        QTest::mouseClick(&box, Qt::LeftButton);
        QCoreApplication::sendEvent(&box, &focusOut);
        QCOMPARE(box.text(), QString("请输入列表地址 "));
        // A right press leaves the placeholder.
        box.setText("请输入宝贝地址");
        QTest::mouseClick(&box, Qt::RightButton);
        QCOMPARE(box.text(), QString("请输入宝贝地址"));
    }

    void rightClickPasteGoesIntoTheEmptiedBox() {
        gui::AddressBox box;
        box.switchMode(CollectionMode::Single);
        box.resize(300, 30);
        box.show();
        // Makes the box's window active and waits for it, so that focus and the popup menu behave
        // as in real use.
        QApplication::setActiveWindow(&box);
        QVERIFY(QTest::qWaitForWindowActive(&box));
        const QString address = "http://detail.1688.com/offer/5501.html";
        QGuiApplication::clipboard()->setText(address);

        // A left click empties the placeholder; the context menu then takes the focus, and its
        // 粘贴 puts the address into the empty box.
        QTest::mouseClick(&box, Qt::LeftButton);
        QCOMPARE(box.text(), QString());
        QVERIFY(box.hasFocus());
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(20, 15),
                                     box.mapToGlobal(QPoint(20, 15)));
        QApplication::sendEvent(&box, &rightClick);
        // QTRY_VERIFY polls because the popup may only become active after events have been
        // processed.
        QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QCOMPARE(box.text(), QString());
        // The paste item, known by its shortcut.
        const QString pasteKeys = QKeySequence(QKeySequence::Paste).toString();
        QAction* paste = nullptr;
        for (QAction* action : menu->actions())
            if (action->text().endsWith("\t" + pasteKeys))
                paste = action;
        QVERIFY(paste != nullptr);
        // Qt's own menu speaks Chinese.
        QVERIFY2(paste->text().startsWith("粘贴"), qPrintable(paste->text()));
        paste->trigger();
        menu->close();
        QCOMPARE(box.text(), address);

        // Leaving the box for another control still brings the placeholder back.
        box.clear();
        QFocusEvent focusOut(QEvent::FocusOut, Qt::MouseFocusReason);
        QCoreApplication::sendEvent(&box, &focusOut);
        QCOMPARE(box.text(), QString("请输入宝贝地址"));
    }

    // Without a left click first: the context menu's 粘贴, Ctrl+V and a typed character each
    // replace the placeholder instead of landing after it.
    void pasteOrTypingOntoThePlaceholderReplacesIt() {
        gui::AddressBox box;
        box.switchMode(CollectionMode::Shop);
        box.resize(300, 30);
        box.show();
        QApplication::setActiveWindow(&box);
        QVERIFY(QTest::qWaitForWindowActive(&box));
        const QString address = "http://shop1.1688.com/";
        QGuiApplication::clipboard()->setText(address);

        // No click happens before the context menu opens, so the placeholder is still in the box
        // when 粘贴 runs.
        QCOMPARE(box.text(), QString("请输入店铺地址"));
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(20, 15),
                                     box.mapToGlobal(QPoint(20, 15)));
        QApplication::sendEvent(&box, &rightClick);
        QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        const QString pasteKeys = QKeySequence(QKeySequence::Paste).toString();
        for (QAction* action : menu->actions())
            if (action->text().endsWith("\t" + pasteKeys))
                action->trigger();
        menu->close();
        QCOMPARE(box.text(), address);

        // Ctrl+V and typing the whole address one key at a time must each leave exactly the
        // address, with the placeholder gone.
        const std::vector<std::function<void()>> keys = {
            [&] { QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier); },
            [&] { QTest::keyClicks(&box, address); },
        };
        for (const auto& press : keys) {
            box.setText("请输入店铺地址");
            // The cursor goes to the end of the placeholder, where an ordinary line edit would
            // append the new text.
            box.setCursorPosition(box.text().size());
            press();
            QCOMPARE(box.text(), address);
        }
    }

    // Ctrl+Tab, Ctrl+Shift+Backtab and Ctrl+PageDown/PageUp are tried in both the address box and
    // the 编辑框2 control. After each one, page 1 chosen through item 3 must still be current.
    void pagesChangeOnlyThroughTheNavigationBar() {
        gui_tests::ProgramFolder folder;
        gui_tests::StartedWindow started(folder);
        gui::MainWindow& window = *started.window;
        auto* pages = window.findChild<QTabWidget*>("高级选择夹1");
        clickItem(window, 3);
        QCOMPARE(pages->currentIndex(), 1);

        // The keys a tab widget turns pages with, pressed in controls of the page.
        auto* box = window.findChild<QLineEdit*>("编辑框1");
        auto* log = window.findChild<QWidget*>("编辑框2");
        const std::pair<int, Qt::KeyboardModifiers> keys[] = {
            {Qt::Key_Tab, Qt::ControlModifier},
            {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier},
            {Qt::Key_PageDown, Qt::ControlModifier},
            {Qt::Key_PageUp, Qt::ControlModifier}};
        for (QWidget* control : {static_cast<QWidget*>(box), log}) {
            for (const auto& [key, modifiers] : keys) {
                QTest::keyClick(control, static_cast<Qt::Key>(key), modifiers);
                QCOMPARE(pages->currentIndex(), 1);
            }
        }
        // Beyond the page index, the bar's selection and the banner must still match item 3.
        QCOMPARE(barOf(window)->selectedIndex(), 3);
        QCOMPARE(window.findChild<QLabel*>("画板8")->property("picture").toString(),
                 QString(":/gui/banner/3.png"));
    }

    void exitItemAsksAndCancelLeavesEverything() {
        gui_tests::ProgramFolder folder;
        gui_tests::StartedWindow started(folder);
        gui::MainWindow& window = *started.window;
        int questions = 0;
        bool answer = false;
        // The hook replaces the confirmation dialog: it counts each question and returns the
        // current value of answer.
        gui::ExitConfirmWindow::setTestHook([&] {
            ++questions;
            return answer;
        });
        QSignalSpy ends(&window, &gui::MainWindow::endRequested);

        // List mode and a typed address give the cancelled exit visible state that it must leave
        // untouched.
        clickItem(window, 3);
        window.findChild<QLineEdit*>("编辑框1")->setText(
            "http://shop1.1688.com/page/offerlist_1.htm");
        clickItem(window, 7);
        QCOMPARE(questions, 1);
        QCOMPARE(ends.count(), 0);
        QCOMPARE(window.findChild<QTabWidget*>("高级选择夹1")->currentIndex(), 1);
        QCOMPARE(window.collectionMode(), CollectionMode::List);
        QCOMPARE(addressText(window), QString("http://shop1.1688.com/page/offerlist_1.htm"));
        QCOMPARE(window.findChild<QLabel*>("画板8")->property("picture").toString(),
                 QString(":/gui/banner/3.png"));

        // 退出系统 stays selected: a second click asks nothing.
        clickItem(window, 7);
        QCOMPARE(questions, 1);

        // Item 7 can only be clicked again once another item is selected, so item 1 comes first;
        // this time the answer confirms and endRequested is emitted once.
        answer = true;
        clickItem(window, 1);
        clickItem(window, 7);
        QCOMPARE(questions, 2);
        QCOMPARE(ends.count(), 1);
        // Clears the hook so later tests get the real dialog again.
        gui::ExitConfirmWindow::setTestHook({});
    }
};

TALLOWMERE_GUI_TEST_MAIN(NavigationTest)
#include "NavigationTest.moc"
