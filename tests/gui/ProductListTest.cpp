// The product list frame over the engine's list: the view following the list, selection and
// current row both ways, the list commands with their file dialog, the popup menu.

#include "GuiTestSupport.h"
#include "collect/ListFile.h"
#include "gui/FileDialog.h"
#include "gui/ProductListPanel.h"
#include "gui/ProductListView.h"
#include "gui/QtText.h"
#include "support/TempDir.h"
#include "text/Gbk.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>

#include <cstdio>

using collect::ProductListRow;
using namespace text::literals;

namespace {

// Builds a test row in which everything follows from n. Row(3) gives the GBK name "宝贝 3", the
// price "3.50" and the id "610000000003". The address is built from that id unless `address` is
// given.
ProductListRow Row(int n, const std::string& address = {}) {
    const std::string id = std::to_string(610000000000 + n);
    return {"宝贝 "_gbk + std::to_string(n), std::to_string(n) + ".50",
            address.empty() ? "http://detail.1688.com/offer/" + id + ".html" : address, id};
}

// Converts the GBK names back to UTF-8 so they compare with this file's UTF-8 literals.
std::vector<std::string> Names(const collect::ProductList& list) {
    std::vector<std::string> names;
    for (const auto& row : list.rows())
        names.push_back(text::GbkToUtf8(row.name));
    return names;
}

// Receives the addresses handed to the desktop.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Every address passed to open, in the order the calls came.
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.push_back(url); }
};

// Answers the file dialogs with the next of `answers` and records what was asked.
struct DialogScript {
    // The hook captures `this`, so the script must stay alive while any dialog runs. Answers are
    // taken from the front, and once they run out every dialog gets an empty string; the tests
    // expect a command that gets that empty answer to change nothing.
    explicit DialogScript(QStringList answers) : answers(std::move(answers)) {
        gui::FileDialog::setTestHook([this](const gui::FileDialogRequest& request) {
            requests.push_back(request);
            // `this->` is needed because the constructor parameter `answers` is not captured, so
            // the bare name would not refer to the member inside the lambda.
            return this->answers.isEmpty() ? QString() : this->answers.takeFirst();
        });
    }
    // Clears the hook so no later dialog calls into a destroyed script.
    ~DialogScript() { gui::FileDialog::setTestHook({}); }
    QStringList answers;
    std::vector<gui::FileDialogRequest> requests;
};

} // namespace

// Qt Test runs init before each test slot and cleanup after it, so every test gets a fresh panel
// over an emptied list.
class ProductListTest : public QObject {
    Q_OBJECT

private:
    // Declared before panel_, so the language destroys the panel first and the list it was built
    // over second.
    collect::ProductList list_;
    std::unique_ptr<gui::ProductListPanel> panel_;

    gui::ProductListView* view() { return panel_->view(); }
    // This label shows the row count as text.
    QString count() { return panel_->findChild<QLabel*>("透明标签4")->text(); }
    void click(const char* button) {
        QTest::mouseClick(panel_->findChild<QPushButton*>(button), Qt::LeftButton);
    }
    // Clicks the centre of the row's first cell, so that row must lie within the viewport. Passing
    // Qt::ControlModifier adds the row to the selection.
    void clickRow(int row, Qt::KeyboardModifiers modifiers = {}) {
        const QRect cell = view()->visualRect(view()->model()->index(row, 0));
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, modifiers, cell.center());
    }
    // Returns nullptr when no item has exactly this text, and the callers use the result
    // unchecked.
    QAction* menuItem(const QString& text) {
        for (QAction* action : panel_->menu()->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }
    // Appends Row(1) to Row(rows); fill(0) adds nothing.
    void fill(int rows) {
        for (int n = 1; n <= rows; ++n)
            list_.append(Row(n));
    }

private slots:
    void init() {
        // list_ outlives each test, so it is emptied before the new panel is built over it.
        list_.clear();
        panel_ = std::make_unique<gui::ProductListPanel>(list_);
        // A fixed size gives the column width checks a known viewport.
        panel_->resize(687, 248);
        panel_->show();
    }
    void cleanup() { panel_.reset(); }

    // Every column fits in the view, empty or full: no sideways scrolling, and 名称 the widest.
    void columnsHeadersAndWidths() {
        const char* headers[] = {"名称", "价格", "宝贝地址", "ID"};
        QCOMPARE(view()->model()->columnCount(), 4);
        for (int column = 0; column < 4; ++column)
            QCOMPARE(view()->model()->headerData(column, Qt::Horizontal).toString(),
                     QString(headers[column]));
        // The viewport only has its final width once the window is shown, so widths are measured
        // after that.
        QVERIFY(QTest::qWaitForWindowExposed(panel_.get()));
        // The same fit is checked twice, once empty and once after 40 rows are appended to the
        // empty list.
        for (int rows : {0, 40}) {
            fill(rows);
            // Lets the view lay out the new rows before the widths are read.
            QCoreApplication::processEvents();
            int right = 0;
            for (int column = 0; column < 4; ++column) {
                QVERIFY(view()->columnWidth(column) >= 50);
                right += view()->columnWidth(column);
            }
            // On failure the message prints the summed width.
            QVERIFY2(right <= view()->viewport()->width(), qPrintable(QString::number(right)));
            QVERIFY(!view()->horizontalScrollBar()->isVisible());
            QVERIFY(view()->columnWidth(0) > view()->columnWidth(2));
        }
        // Emptying the list must also bring the count label back to 0.
        list_.clear();
        QCOMPARE(view()->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(count(), QString("0"));
    }

    void viewAndCountFollowTheList() {
        fill(5);
        QCOMPARE(view()->model()->rowCount(), 5);
        QCOMPARE(count(), QString("5"));
        QCOMPARE(view()->model()->index(2, 0).data().toString(), QString("宝贝 3"));
        QCOMPARE(view()->model()->index(2, 1).data().toString(), QString("3.50"));
        QCOMPARE(view()->model()->index(2, 3).data().toString(), QString("610000000003"));

        // From rows 宝贝 1 to 宝贝 5 this removes indices 0 and 3 (宝贝 1 and 宝贝 4). That leaves 2, 3
        // and 5, so index 2 shows 宝贝 5.
        list_.removeRows({0, 3});
        QCOMPARE(view()->model()->rowCount(), 3);
        QCOMPARE(count(), QString("3"));
        QCOMPARE(view()->model()->index(2, 0).data().toString(), QString("宝贝 5"));

        list_.replaceRows({Row(9)});
        QCOMPARE(count(), QString("1"));
        QCOMPARE(view()->model()->index(0, 0).data().toString(), QString("宝贝 9"));
        // The panel's clear button must empty the list itself, not just the view.
        click("按钮7"); // 清空
        QCOMPARE(list_.count(), 0u);
        QCOMPARE(count(), QString("0"));
    }

    void selectionAndCurrentRowBothWays() {
        fill(6);
        clickRow(1);
        // The Ctrl-click adds row 3 to row 1, and the current row follows the last click.
        clickRow(3, Qt::ControlModifier);
        QCOMPARE(list_.selectedRows(), (std::vector<std::size_t>{1, 3}));
        QCOMPARE(list_.currentRow(), 3L);

        // Rows the engine selects show as selected and join the selection.
        list_.select(5);
        QVERIFY(view()->selectionModel()->isRowSelected(5, {}));
        list_.select(1, false);
        QVERIFY(!view()->selectionModel()->isRowSelected(1, {}));
        QCOMPARE(list_.selectedRows(), (std::vector<std::size_t>{3, 5}));

        // 删除 removes exactly the selected rows; the current row went with them.
        click("按钮6");
        QCOMPARE(Names(list_), (std::vector<std::string>{"宝贝 1", "宝贝 2", "宝贝 3", "宝贝 5"}));
        QCOMPARE(count(), QString("4"));
        QCOMPARE(list_.currentRow(), -1L);
        QVERIFY(!view()->selectionModel()->currentIndex().isValid());
        QVERIFY(list_.selectedRows().empty());
        QVERIFY(!view()->selectionModel()->hasSelection());

        // A current row below removed rows moves up with its row.
        clickRow(3);
        list_.removeRow(0);
        QCOMPARE(list_.currentRow(), 2L);
        QCOMPARE(view()->selectionModel()->currentIndex().row(), 2);
    }

    // Two identical rows: deleting the selected one must remove only that row, not every row
    // alike, so one Row(1) remains before Row(2).
    void rowsNamedAlikeDeleteBySelection() {
        list_.append(Row(1));
        list_.append(Row(1));
        list_.append(Row(2));
        clickRow(1);
        menuItem("删除选中宝贝")->trigger();
        QCOMPARE(list_.count(), 2u);
        QCOMPARE(list_.row(0).offerId, Row(1).offerId);
        QCOMPARE(list_.row(1).offerId, Row(2).offerId);
    }

    void popupMenuItemsInOrder() {
        QCOMPARE(panel_->menu()->objectName(), QString("列表菜单"));
        QStringList items;
        for (QAction* action : panel_->menu()->actions())
            items << (action->isSeparator() ? QString("-") : action->text());
        // "-" stands for a separator; the menu ends with one.
        QCOMPARE(items, (QStringList{"导出宝贝列表", "用IE打开宝贝链接", "用EXCEL打开宝贝列表", "-",
                                     "复制宝贝地址", "复制宝贝名称", "删除选中宝贝", "-"}));
    }

    void singleRowCommands() {
        UrlRecorder desktop;
        // Routes QDesktopServices::openUrl for these schemes to the recorder instead of the
        // system, so nothing is launched.
        QDesktopServices::setUrlHandler("http", &desktop, "open");
        QDesktopServices::setUrlHandler("https", &desktop, "open");
        QDesktopServices::setUrlHandler("file", &desktop, "open");
        list_.append(Row(1));
        // Row 2 has an address without a scheme, and row 3 has a local file address.
        list_.append(Row(2, "detail.1688.com/offer/610000000002.html"));
        list_.append(Row(3, "file:///etc/passwd"));
        QClipboard* clipboard = QGuiApplication::clipboard();

        // No current row: nothing, silently.
        clipboard->setText("before");
        for (const char* item : {"复制宝贝地址", "复制宝贝名称", "用IE打开宝贝链接"})
            menuItem(item)->trigger();
        QCOMPARE(clipboard->text(), QString("before"));
        QVERIFY(desktop.opened.isEmpty());

        clickRow(0);
        menuItem("复制宝贝地址")->trigger();
        QCOMPARE(clipboard->text(), QString("http://detail.1688.com/offer/610000000001.html"));
        menuItem("复制宝贝名称")->trigger();
        QCOMPARE(clipboard->text(), QString("宝贝 1"));
        menuItem("用IE打开宝贝链接")->trigger();
        // An address typed without its scheme opens as a web address; a local file does not.
        clickRow(1);
        menuItem("用IE打开宝贝链接")->trigger();
        clickRow(2);
        menuItem("用IE打开宝贝链接")->trigger();
        QCOMPARE(desktop.opened,
                 (QList<QUrl>{QUrl("http://detail.1688.com/offer/610000000001.html"),
                              QUrl("http://detail.1688.com/offer/610000000002.html")}));
        // Unset so later tests do not send addresses to the recorder destroyed here.
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::unsetUrlHandler(scheme);
    }

    void exportAndImportThroughTheDialog() {
        testing_support::TempDir dir;
        const QString path = QString::fromStdString(dir.file("宝贝.txt"));
        fill(3);
        // A row with an empty price checks that an empty field survives the round trip.
        list_.append({"无价格"_gbk, "", "http://detail.1688.com/offer/1.html", "1"});
        // The rows are copied before export, both to build the expected file bytes and to compare
        // the later import.
        const std::vector<ProductListRow> rows = list_.rows();
        gui_tests::MessageRecorder messages;
        {
            DialogScript dialogs({path});
            click("按钮8"); // 导出列表
            QCOMPARE(dialogs.requests.size(), 1u);
            QCOMPARE(dialogs.requests[0].name, QString("通用对话框2"));
            QCOMPARE(dialogs.requests[0].filter, QString("宝贝列表文件(*.txt)|*.txt"));
            QCOMPARE(dialogs.requests[0].defaultExtension, QString(".txt"));
            QVERIFY(dialogs.requests[0].save);
        }
        QCOMPARE(testing_support::ReadFileBytes(gui::NativePath(path)),
                 collect::ListFileBytes(rows));
        QCOMPARE(messages.messages.size(), 1u);
        QCOMPARE(messages.messages[0].text, QString("宝贝列表已经成功导出！"));
        QCOMPARE(messages.messages[0].title, QString("信息："));

        // The list is replaced by one other row before the import. Ending with four rows, not
        // five, shows that the import replaces the list rather than appending to it.
        list_.replaceRows({Row(8)});
        {
            DialogScript dialogs({path});
            click("添加到列表1"); // 导入列表
            QVERIFY(!dialogs.requests.at(0).save);
        }
        QCOMPARE(list_.rows().size(), rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            QCOMPARE(list_.row(i).name, rows[i].name);
            QCOMPARE(list_.row(i).price, rows[i].price);
            QCOMPARE(list_.row(i).address, rows[i].address);
            QCOMPARE(list_.row(i).offerId, rows[i].offerId);
        }
        QCOMPARE(count(), QString("4"));
        QCOMPARE(messages.messages.size(), 2u);
        QCOMPARE(messages.messages[1].text, QString("已经成功导入宝贝列表！"));
        QCOMPARE(messages.messages[1].title, QString("温馨提示："));

        // The menu's export item runs the same export.
        testing_support::WriteFileBytes(gui::NativePath(path), "");
        {
            DialogScript dialogs({path});
            menuItem("导出宝贝列表")->trigger();
        }
        QCOMPARE(testing_support::ReadFileBytes(gui::NativePath(path)),
                 collect::ListFileBytes(rows));
    }

    void cancelledOrPointlessCommandsChangeNothing() {
        gui_tests::MessageRecorder messages;
        // No answers, so every dialog gets an empty answer.
        DialogScript dialogs({});
        click("按钮8"); // an empty list: no dialog at all
        QVERIFY(dialogs.requests.empty());

        fill(2);
        // Export and import each ask one dialog and get an empty answer, and the list keeps its 2
        // rows.
        click("按钮8");
        click("添加到列表1");
        QCOMPARE(dialogs.requests.size(), 2u);
        QCOMPARE(list_.count(), 2u);

        // A file that cannot be read leaves the list as it was.
        dialogs.answers = {"/nonexistent/folder/list.txt"};
        click("添加到列表1");
        QCOMPARE(list_.count(), 2u);
        QCOMPARE(count(), QString("2"));
        // The failed import must not show the success message.
        for (const auto& message : messages.messages)
            QVERIFY(message.text != "已经成功导入宝贝列表！");
    }

    void runControls() {
        struct Control {
            const char* name;
            bool enabledWhileRunning;
        };
        // Each control's name and whether it is enabled while running.
        const Control controls[] = {{"开始", false},        {"暂停按钮", true}, {"停止按钮", true},
                                    {"超级列表框1", false}, {"按钮6", false},   {"按钮7", false},
                                    {"添加到列表1", false}, {"按钮8", true}};
        // Switching each way twice checks that setRunning can be repeated in both directions.
        for (bool running : {true, false, true, false}) {
            panel_->setRunning(running);
            for (const Control& control : controls) {
                // When not running, every control is enabled except 暂停按钮 and 停止按钮.
                const bool expected = running ? control.enabledWhileRunning
                                              : control.name != std::string("暂停按钮") &&
                                                    control.name != std::string("停止按钮");
                QCOMPARE(panel_->findChild<QWidget*>(control.name)->isEnabled(), expected);
            }
        }
    }

    // Timings are printed, not asserted; only the counts and the last row are checked.
    void tenThousandRowsOneByOne() {
        QElapsedTimer timer;
        timer.start();
        for (int n = 1; n <= 10000; ++n) {
            list_.append(Row(n));
            // Events are handled every 200 rows, so the view updates while rows are still
            // arriving.
            if (n % 200 == 0)
                QCoreApplication::processEvents(); // a crawl lets the window paint per page
        }
        QCoreApplication::processEvents();
        std::printf("10000 rows appended one by one with the view open: %lld ms\n",
                    static_cast<long long>(timer.elapsed()));
        QCOMPARE(view()->model()->rowCount(), 10000);
        QCOMPARE(count(), QString("10000"));
        QCOMPARE(view()->model()->index(9999, 0).data().toString(), QString("宝贝 10000"));

        timer.restart();
        // Selecting all in the view must reach the list's selection, so all 10000 rows are
        // deleted.
        view()->selectAll();
        QCOMPARE(list_.selectedRows().size(), 10000u);
        click("按钮6");
        std::printf("10000 rows selected and deleted: %lld ms\n",
                    static_cast<long long>(timer.elapsed()));
        QCOMPARE(list_.count(), 0u);
        QCOMPARE(count(), QString("0"));
    }
};

TALLOWMERE_GUI_TEST_MAIN(ProductListTest)
#include "ProductListTest.moc"
