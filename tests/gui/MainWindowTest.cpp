// The main window as laid out: caption, size, every control at its place with its text, the
// pages; the close box; the status bar.

#include "GuiTestSupport.h"
#include "gui/CollectPage.h"
#include "gui/NavigationBar.h"
#include "gui/OperationLogView.h"
#include "text/Gbk.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextCursor>

// Checks the started main window against fixed expectations: where its named controls sit and what
// they say, whether the close box hides to the tray or asks, how the operation log scrolls, and
// how the status bar text follows the product list. Most slots make their own ProgramFolder and
// StartedWindow as locals, so each starts from a fresh window and temporary folder, and the window
// is destroyed before its folder. Controls are found by their object names, so renaming one in the
// window breaks these lookups. logFollowsNewLinesOnlyAtItsEnd uses a bare OperationLogView with no
// window at all.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Every slot starts with the tray counted as available. closeBoxHidesOrAsks turns it off
    // partway through, and cleanup returns it to unset so that choice cannot carry into the next
    // slot.
    void init() { gui::TrayIcon::setAvailableForTests(true); }
    void cleanup() { gui::TrayIcon::setAvailableForTests(std::nullopt); }

    // The installed-program test drives the real program with the pointer: every point it clicks
    // lands on the control it means.
    void clickPointsLandOnTheirControls() {
        // The points file is given to the build as a path; a failed open stops the slot before any
        // window is started.
        QFile file(TALLOWMERE_CLICK_POINTS);
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        gui_tests::ProgramFolder folder;
        gui_tests::StartedWindow started(folder);
        gui::MainWindow& window = *started.window;
        auto* bar = window.findChild<gui::NavigationBar*>("NavigationBar");
        QVERIFY(bar != nullptr);
        int points = 0;
        // Each line that is not blank and not a # comment has four space-separated fields: a
        // control's object name or nav:N, then x and y in the window's coordinates, then the
        // navigation item to click first (0 for none).
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            if (line.isEmpty() || line.startsWith('#'))
                continue;
            const QStringList fields = line.split(' ', Qt::SkipEmptyParts);
            QCOMPARE(fields.size(), 4);
            const QString control = fields[0];
            const QPoint point(fields[1].toInt(), fields[2].toInt());
            // A nonzero fourth field clicks that navigation item at 30 pixels right of its left
            // edge and 29 down, so the point is checked on the page that item shows.
            if (const int first = fields[3].toInt(); first != 0)
                QTest::mouseClick(bar, Qt::LeftButton, {},
                                  QPoint(gui::NavigationBar::itemLeft(first) + 30, 29));
            // For a line such as "nav:3 200 40 0", the point (200, 40) is mapped into the bar and
            // must fall on item 3; mid(4) strips the "nav:" prefix.
            if (control.startsWith("nav:")) {
                const QPoint inBar = bar->mapFrom(&window, point);
                QVERIFY2(bar->rect().contains(inBar), qPrintable(line));
                QCOMPARE(bar->itemAt(inBar.x()), control.mid(4).toInt());
            } else {
                auto* widget = window.findChild<QWidget*>(control);
                QVERIFY2(widget != nullptr, qPrintable(control));
                // The centre is used only in the failure message, to show where the control really
                // is.
                const QPoint centre = widget->mapTo(&window, widget->rect().center());
                // childAt gives the deepest widget under the point, which may be a child of the
                // control. Walking up the parents accepts any point inside the control's own
                // subtree.
                QWidget* hit = window.childAt(point);
                while (hit != nullptr && hit != widget)
                    hit = hit->parentWidget();
                QVERIFY2(hit == widget, qPrintable(QString("%1: the control's centre is %2 %3")
                                                       .arg(line)
                                                       .arg(centre.x())
                                                       .arg(centre.y())));
            }
            ++points;
        }
        // Pinning the count to eight means a line dropped from the file or added to it fails here
        // rather than being skipped without notice.
        QCOMPARE(points, 8);
    }

    void controlsAtTheirPlaces() {
        gui_tests::ProgramFolder folder;
        gui_tests::StartedWindow started(folder);
        gui::MainWindow& window = *started.window;
        QCOMPARE(window.windowTitle(), QString("Tallowmere V2.15"));
        // Equal minimum and maximum sizes mean the window cannot be resized.
        QCOMPARE(window.minimumSize(), window.maximumSize());

        struct Place {
            const char* name;
            QRect geometry; // in its parent
        };
        // Each geometry is in its parent's coordinates. A negative x or y, as for 画板8 or 超级列表框1,
        // puts the control partly past its parent's edge.
        const Place places[] = {
            {"透明标签3", {0, 0, 736, 64}},
            {"画板3", {0, 64, 755, 2}},
            {"画板8", {-1, 65, 704, 38}},
            {"透明标签14", {160, 10, 528, 24}},
            {"高级选择夹1", {-3, 107, 702, 466}},
            {"编辑框7", {18, 21, 288, 240}},
            {"超文本浏览框1", {312, 21, 384, 240}},
            {"编辑框1", {122, 2, 448, 30}},
            {"按钮3", {660, 2, 32, 30}},
            {"超文本浏览框3", {667, 45, 16, 24}},
            {"编辑框3", {122, 37, 449, 30}},
            {"图片框1", {7, 73, 687, 248}},
            {"选择夹1", {7, 326, 688, 136}},
            {"超级列表框1", {-1, -1, 564, 248}},
            {"开始", {579, 139, 91, 30}},
            {"暂停按钮", {579, 175, 91, 30}},
            {"停止按钮", {579, 211, 91, 30}},
            {"pms", {571, 39, 16, 48}},
            {"超文本浏览框2", {1, 28, 700, 440}},
        };
        for (const Place& place : places) {
            auto* widget = window.findChild<QWidget*>(place.name);
            QVERIFY2(widget != nullptr, place.name);
            QCOMPARE(widget->geometry(), place.geometry);
        }
        // These four buttons share a size and the column at x 590; their y is not checked.
        const char* const smallButtons[] = {"按钮6", "按钮7", "添加到列表1", "按钮8"};
        for (const char* name : smallButtons) {
            auto* button = window.findChild<QWidget*>(name);
            QCOMPARE(button->size(), QSize(72, 24));
            QCOMPARE(button->x(), 590);
        }
        QCOMPARE(window.findChild<QWidget*>("添加到列表")->pos(), QPoint(577, 2));
        QCOMPARE(window.findChild<QWidget*>("添加到列表2")->pos(), QPoint(578, 37));
        // Both checks use the position of the label's parent widget, not of the label itself.
        QCOMPARE(window.findChild<QWidget*>("透明标签1")->parentWidget()->pos(), QPoint(7, 2));
        QCOMPARE(window.findChild<QWidget*>("透明标签5")->parentWidget()->pos(), QPoint(7, 37));
        // The operation log fills its tab under the tab's header (whose height is the style's).
        window.findChild<QTabWidget*>("高级选择夹1")->setCurrentIndex(1);
        auto* log = window.findChild<QPlainTextEdit*>("编辑框2");
        auto* logTabs = window.findChild<QTabWidget*>("选择夹1");
        // The log's top-left corner is mapped into 选择夹1, so the check covers the tab header above
        // it. The top may be 21 to 25, and the bottom must stay inside the tab widget.
        const QRect logPlace(log->mapTo(logTabs, QPoint(0, 0)), log->size());
        QCOMPARE(logPlace.left(), 1);
        QCOMPARE(logPlace.width(), 686);
        QVERIFY(qAbs(logPlace.top() - 23) <= 2);
        QVERIFY(logPlace.bottom() < logTabs->height());
        // The status bar lies along the bottom edge.
        auto* status = window.findChild<QStatusBar*>("状态条1");
        // The status bar is 20 pixels high, starts at the window's height minus 20, and is 703
        // wide.
        QCOMPARE(status->geometry(), QRect(0, window.height() - 20, 703, 20));
    }

    void textsOfTheControls() {
        gui_tests::ProgramFolder folder;
        gui_tests::StartedWindow started(folder);
        gui::MainWindow& window = *started.window;
        auto* pages = window.findChild<QTabWidget*>("高级选择夹1");
        QCOMPARE(pages->count(), 4);
        const char* const pageTitles[] = {"开始", "采集", "配置", "帮助"};
        // The tabs must come in this order, matched one by one by index.
        for (int page = 0; page < 4; ++page)
            QCOMPARE(pages->tabText(page), QString(pageTitles[page]));
        QCOMPARE(window.findChild<QTabWidget*>("选择夹1")->tabText(0), QString("操作记录"));
        QCOMPARE(window.findChild<QTabWidget*>("选择夹2")->tabText(0), QString("宝贝采集设置"));

        const std::pair<const char*, const char*> captions[] = {
            {"添加到列表", "添加到列表"},
            {"添加到列表2", "更改"},
            {"按钮6", "删除"},
            {"按钮7", "清空"},
            {"添加到列表1", "导入列表"},
            {"按钮8", "导出列表"},
            {"开始", "生成数据包"},
            {"暂停按钮", "暂停"},
            {"停止按钮", "停止"},
            {"pms", ""},
            {"按钮4", "保存配置"},
            {"选择框6", "下载描述图片"},
            {"选择框7", "只下载淘宝空间图片"},
            {"单选框5", "不处理描述中的超链接"},
            {"单选框4", "自动去除描述中超链接"},
            {"单选框3", "将描述中超链接替换为："},
            {"单选框1", "生成阿里巴巴商机助理数据包"},
            {"单选框2", "生成淘宝助理5.X数据"}};
        // findChild for QAbstractButton finds push buttons, check boxes and radio buttons alike. A
        // null result means the name is missing or the control is not a button.
        for (const auto& [name, caption] : captions) {
            auto* button = window.findChild<QAbstractButton*>(name);
            QVERIFY2(button != nullptr, name);
            QCOMPARE(button->text(), QString(caption));
        }
        const std::pair<const char*, const char*> labels[] = {{"透明标签1", "商品地址："},
                                                              {"透明标签5", "保存路径："},
                                                              {"透明标签2", "宝贝数："},
                                                              {"透明标签4", "0"}};
        for (const auto& [name, text] : labels)
            QCOMPARE(window.findChild<QLabel*>(name)->text(), QString(text));
        // The prompt is the line edit's actual text, not a placeholder, so text() is what is
        // compared.
        QCOMPARE(window.findChild<QLineEdit*>("编辑框1")->text(), QString("请输入宝贝地址"));
        QVERIFY(window.findChild<QPlainTextEdit*>("编辑框7")->toPlainText().startsWith("1、"));
        // Idle: pause and stop are off.
        QVERIFY(window.findChild<QWidget*>("开始")->isEnabled());
        QVERIFY(!window.findChild<QWidget*>("暂停按钮")->isEnabled());
        QVERIFY(!window.findChild<QWidget*>("停止按钮")->isEnabled());
    }

    void closeBoxHidesOrAsks() {
        gui_tests::ProgramFolder folder;
        gui_tests::StartedWindow started(folder);
        gui::MainWindow& window = *started.window;
        int questions = 0;
        // The hook is called in place of showing the exit question. It counts each time it is
        // asked and returns false, after which the window stays open.
        gui::ExitConfirmWindow::setTestHook([&] {
            ++questions;
            return false;
        });
        QVERIFY(window.isVisible());
        // With the tray available, closing only hides the window, and the question is never asked.
        window.close();
        QVERIFY(!window.isVisible());
        QCOMPARE(questions, 0);
        QVERIFY(window.trayIcon()->isVisible());
        // The tray's double click brings it back, restored.
        window.showMinimized();
        // Emitting the signal directly plays the tray's request without a real double click. The
        // window must come back visible and no longer minimised.
        emit window.trayIcon()->showWindowRequested();
        QVERIFY(window.isVisible());
        QVERIFY(!(window.windowState() & Qt::WindowMinimized));

        // Without a notification area the close box asks instead of hiding.
        gui::TrayIcon::setAvailableForTests(false);
        window.close();
        QVERIFY(window.isVisible());
        QCOMPARE(questions, 1);
        // The hook is cleared here; cleanup then resets tray availability.
        gui::ExitConfirmWindow::setTestHook({});
    }

    void logAndStatusBar() {
        gui_tests::ProgramFolder folder;
        gui_tests::StartedWindow started(folder);
        gui::MainWindow& window = *started.window;
        gui::OperationLogView* log = window.collectPage()->log();
        // appendLine takes GBK bytes ending in \r\n. The log shows them decoded, with each line
        // ending in a single \n, as the comparison below shows.
        log->appendLine(text::Utf8ToGbk("2013年5月7日9时3分12秒  共搜索到：12 个商品\r\n"));
        log->appendLine(text::Utf8ToGbk("2013年5月7日9时3分13秒  线程：1  读取成功\r\n"));
        QCOMPARE(log->toPlainText(), QString("2013年5月7日9时3分12秒  共搜索到：12 个商品\n"
                                             "2013年5月7日9时3分13秒  线程：1  读取成功\n"));
        window.setStatusText("正在生成数据包：3/10");
        QCOMPARE(window.findChild<QStatusBar*>("状态条1")->currentMessage(),
                 QString("正在生成数据包：3/10"));
    }

    // The status bar's count follows every change of the list: a crawl's page, a delete, a
    // clear, an import; a running package run's text stays, an ended one gives way to the count.
    void statusBarFollowsTheList() {
        gui_tests::ProgramFolder folder;
        gui_tests::StartedWindow started(folder);
        gui::MainWindow& window = *started.window;
        collect::ProductList& list = window.productList();
        auto* status = window.findChild<QStatusBar*>("状态条1");
        // row(n) makes a row whose id is 610000000000 + n. For example, row(5) has id
        // "610000000005", name "p610000000005" and a link ending in offer/610000000005.html.
        const auto row = [](int n) {
            const std::string id = std::to_string(610000000000 + n);
            return collect::ProductListRow{"p" + id, "1.00",
                                           "http://detail.1688.com/offer/" + id + ".html", id};
        };
        for (int n = 0; n < 45; ++n)
            list.append(row(n));
        // The crawl's "page 3 / 3" part set here stays through each list change below; only the
        // count changes.
        window.showCrawlProgress(3, 3);
        QCOMPARE(status->currentMessage(), QString("采集：已读取第 3 / 3 页，列表共 45 个宝贝"));

        const std::vector<std::pair<const char*, std::function<void()>>> changes = {
            {"采集：已读取第 3 / 3 页，列表共 44 个宝贝", [&] { list.removeRow(0); }},
            {"采集：已读取第 3 / 3 页，列表共 46 个宝贝",
             [&] {
                 // Appending two rows in one call takes the count from 44 to 46 as a single
                 // change.
                 list.append({row(50), row(51)});
             }},
            {"采集：已读取第 3 / 3 页，列表共 1000 个宝贝",
             [&] {
                 std::vector<collect::ProductListRow> imported;
                 for (int n = 0; n < 1000; ++n)
                     imported.push_back(row(n));
                 // replaceRows swaps the whole list, as an import does, so the count becomes 1000
                 // whatever it was before.
                 list.replaceRows(std::move(imported));
             }},
            {"采集：已读取第 3 / 3 页，列表共 0 个宝贝", [&] { list.clear(); }},
        };
        for (const auto& [expected, change] : changes) {
            change();
            QCOMPARE(status->currentMessage(), QString(expected));
        }

        // A status text set with the default second argument survives the list change that
        // follows.
        window.setStatusText("生成数据包：已处理 1/3 个宝贝，成功 1 个，失败 0 个");
        list.append(row(1));
        QCOMPARE(status->currentMessage(),
                 QString("生成数据包：已处理 1/3 个宝贝，成功 1 个，失败 0 个"));
        // Passing false lets the next list change replace the text. It is then replaced with the
        // plain count, without the crawl part: 2, since the list was cleared and then given row(1)
        // and row(2).
        window.setStatusText("数据包生成完毕：共 3 个宝贝，成功 3 个，失败 0 个", false);
        list.append(row(2));
        QCOMPARE(status->currentMessage(), QString("列表共 2 个宝贝"));
    }

    void logFollowsNewLinesOnlyAtItsEnd() {
        gui::OperationLogView log;
        // Sixty lines in a view 111 pixels high are enough to give the scroll bar a range above
        // zero.
        log.resize(400, 111);
        log.show();
        QVERIFY(QTest::qWaitForWindowExposed(&log));
        const auto line = [](int n) {
            return text::Utf8ToGbk("2013年5月7日9时3分12秒  线程：1  第 " + std::to_string(n) +
                                   " 行\r\n");
        };
        for (int n = 1; n <= 60; ++n)
            log.appendLine(line(n));
        QScrollBar* bar = log.verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum()); // at its end, it follows

        // Scrolled back with a word selected: new lines change neither.
        QTextCursor selection(log.document());
        selection.setPosition(0);
        // The selection spans the first five characters, "2013年", of the first line.
        selection.setPosition(5, QTextCursor::KeepAnchor);
        log.setTextCursor(selection);
        // Value 3 is far from the end, so the new lines must move neither the bar nor the
        // selection.
        bar->setValue(3);
        for (int n = 61; n <= 70; ++n)
            log.appendLine(line(n));
        QCOMPARE(bar->value(), 3);
        QCOMPARE(log.textCursor().selectedText(), QString("2013年"));

        // Back at the end, it follows again.
        bar->setValue(bar->maximum());
        // Recording the range first shows the new line really grew it, so value equal to maximum
        // proves the view followed the new line.
        const int endBefore = bar->maximum();
        log.appendLine(line(71));
        QVERIFY(bar->maximum() > endBefore);
        QCOMPARE(bar->value(), bar->maximum());

        // A selection that reaches the end does not grow with the new lines.
        log.selectAll();
        const QString all = log.textCursor().selectedText();
        log.appendLine(line(72));
        QCOMPARE(log.textCursor().selectedText(), all);
        QVERIFY(log.toPlainText().endsWith("第 72 行\n"));
    }
};

// The macro expands to this test program's main, running MainWindowTest inside the program's own
// set-up.
TALLOWMERE_GUI_TEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
