/*
 * Builds the list frame at fixed geometry and wires its controls. The model observes the engine's
 * list and the view shows the model, so the count label and rows follow list changes on their own.
 * List commands (delete, clear, import, export, copy, open) act on the list directly. Run buttons
 * and the Excel menu item only emit signals for the host to handle. The host sets the run state
 * through setRunning, setRechecking and setCollecting; running_ and collecting_ together decide
 * whether stop is enabled.
 */
#include "gui/ProductListPanel.h"

#include "collect/ListFile.h"
#include "gui/DesktopOpener.h"
#include "gui/ProductListModel.h"
#include "gui/ProductListView.h"
#include "gui/QtText.h"
#include "gui/dialogs/MessageBox.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QUrl>

namespace gui {

namespace {

// Parents the button to the frame, which then owns it, and places it at an absolute position; the
// object name identifies it.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption,
                        const QRect& place) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(place);
    return button;
}

} // namespace

ProductListPanel::ProductListPanel(collect::ProductList& list, QWidget* parent)
    : QFrame(parent), list_(list), listDialog_("通用对话框2", "宝贝列表文件(*.txt)|*.txt", ".txt") {
    setObjectName("图片框1");
    // The model must exist before the view, whose constructor takes it by reference; both are
    // children of the frame.
    model_ = new ProductListModel(list_, this);
    view_ = new ProductListView(*model_, this);
    view_->setGeometry(-1, -1, 564, 248);
    // This signal fires because the view sets a custom context-menu policy, and it brings the
    // click point in viewport coordinates.
    connect(view_, &QWidget::customContextMenuRequested, this, &ProductListPanel::showMenu);
    connect(model_, &ProductListModel::rowCountChanged, this, &ProductListPanel::showCount);

    auto* countCaption = new QLabel("宝贝数：", this);
    countCaption->setObjectName("透明标签2");
    countCaption->setGeometry(571, 8, 52, 20);
    countLabel_ = new QLabel("0", this);
    countLabel_->setObjectName("透明标签4");
    countLabel_->setGeometry(623, 8, 60, 20);

    buildButtons();
    buildMenu();
    // The list may already hold rows when the panel is built, and rowCountChanged fires only on a
    // later change, so the label is filled once here.
    showCount(static_cast<int>(list_.count()));
    // Puts the controls in their idle state: start on, pause off, and stop off unless a collection
    // runs.
    setRunning(false);
}

void ProductListPanel::buildButtons() {
    deleteButton_ = MakeButton(this, "按钮6", "删除", QRect(590, 32, 72, 24));
    clearButton_ = MakeButton(this, "按钮7", "清空", QRect(590, 58, 72, 24));
    importButton_ = MakeButton(this, "添加到列表1", "导入列表", QRect(590, 84, 72, 24));
    exportButton_ = MakeButton(this, "按钮8", "导出列表", QRect(590, 110, 72, 24));
    auto* separator = new QFrame(this);
    separator->setObjectName("画板4");
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    separator->setGeometry(571, 135, 112, 2);
    startButton_ = MakeButton(this, "开始", "生成数据包", QRect(579, 139, 91, 30));
    pauseButton_ = MakeButton(this, "暂停按钮", "暂停", QRect(579, 175, 91, 30));
    stopButton_ = MakeButton(this, "停止按钮", "停止", QRect(579, 211, 91, 30));
    // The completion trigger has no caption and sits as a narrow strip beside the list;
    // clickCompletionTrigger clicks it from code.
    completionTrigger_ = MakeButton(this, "pms", QString(), QRect(571, 39, 16, 48));

    connect(deleteButton_, &QPushButton::clicked, this, &ProductListPanel::deleteSelected);
    connect(clearButton_, &QPushButton::clicked, this, &ProductListPanel::clearList);
    connect(importButton_, &QPushButton::clicked, this, &ProductListPanel::importList);
    connect(exportButton_, &QPushButton::clicked, this, &ProductListPanel::exportList);
    connect(startButton_, &QPushButton::clicked, this, &ProductListPanel::startClicked);
    connect(pauseButton_, &QPushButton::clicked, this, &ProductListPanel::pauseClicked);
    connect(stopButton_, &QPushButton::clicked, this, &ProductListPanel::stopClicked);
    connect(completionTrigger_, &QPushButton::clicked, this,
            &ProductListPanel::completionTriggerClicked);
}

void ProductListPanel::buildMenu() {
    menu_ = new QMenu(this);
    menu_->setObjectName("列表菜单");
    // The export item runs the export, like the 导出列表 button beside the list.
    menu_->addAction("导出宝贝列表", this, &ProductListPanel::exportList);
    menu_->addAction("用IE打开宝贝链接", this, &ProductListPanel::openCurrentAddress);
    // The action is kept so that setExcelExportRunning can switch it off and on.
    excelExportItem_ =
        menu_->addAction("用EXCEL打开宝贝列表", this, &ProductListPanel::excelExportRequested);
    menu_->addSeparator();
    menu_->addAction("复制宝贝地址", this, &ProductListPanel::copyCurrentAddress);
    menu_->addAction("复制宝贝名称", this, &ProductListPanel::copyCurrentName);
    menu_->addAction("删除选中宝贝", this, &ProductListPanel::deleteSelected);
    menu_->addSeparator();
}

void ProductListPanel::setRunning(bool running) {
    // running_ must be stored before enableStop reads it.
    running_ = running;
    startButton_->setEnabled(!running);
    pauseButton_->setEnabled(running);
    enableStop();
    // Export is left out of this list, so the list can still be exported during a run.
    for (QWidget* control :
         {static_cast<QWidget*>(view_), static_cast<QWidget*>(deleteButton_),
          static_cast<QWidget*>(clearButton_), static_cast<QWidget*>(importButton_)})
        control->setEnabled(!running);
}

void ProductListPanel::setRechecking(bool rechecking) {
    setRunning(rechecking);
    // After setRunning(true) enables pause, it is switched off again. Rechecking true gives start
    // off, pause off, stop on and the list controls off.
    pauseButton_->setEnabled(false);
}

void ProductListPanel::setCollecting(bool collecting) {
    collecting_ = collecting;
    enableStop();
}

void ProductListPanel::enableStop() {
    // Either activity enables stop: running false with collecting true still leaves stop on.
    stopButton_->setEnabled(running_ || collecting_);
}

void ProductListPanel::setPauseCaption(const QString& caption) {
    pauseButton_->setText(caption);
}

void ProductListPanel::clickCompletionTrigger() {
    completionTrigger_->click();
}

void ProductListPanel::setExcelExportRunning(bool running) {
    excelExportItem_->setEnabled(!running);
}

void ProductListPanel::showCount(int count) {
    countLabel_->setText(QString::number(count));
}

void ProductListPanel::showMenu(const QPoint& position) {
    // The menu pops up where the user clicked, after the viewport point is mapped to screen
    // coordinates.
    menu_->popup(view_->viewport()->mapToGlobal(position));
}

std::optional<std::string> ProductListPanel::currentCell(int column) const {
    // A negative current row means no row is current, and every copy or open command then does
    // nothing.
    const long row = list_.currentRow();
    if (row < 0)
        return std::nullopt;
    return list_.cell(static_cast<std::size_t>(row), column);
}

void ProductListPanel::deleteSelected() {
    // The list removes the rows itself, and its observer calls then update the model, the view and
    // the count label.
    list_.deleteSelected();
}

void ProductListPanel::clearList() {
    list_.clear();
}

void ProductListPanel::importList() {
    // An empty path means the dialog was cancelled.
    const QString path = listDialog_.open(window());
    if (path.isEmpty())
        return;
    const collect::ListFileOutcome outcome = collect::ImportListFile(
        list_, NativePath(path), duplicateCheck_ ? duplicateCheck_() : collect::DuplicateCheck{});
    // The engine's outcome is shown only when it carries a message, so a quiet result shows no
    // box.
    if (!outcome.message.empty())
        MessageBox::show(FromGbk(outcome.message), FromGbk(outcome.title));
}

void ProductListPanel::exportList() {
    // With an empty list the export stops before the save dialog opens.
    if (list_.count() == 0)
        return;
    const QString path = listDialog_.save(window());
    if (path.isEmpty())
        return;
    const collect::ListFileOutcome outcome = collect::ExportListFile(list_, NativePath(path));
    if (!outcome.message.empty())
        MessageBox::show(FromGbk(outcome.message), FromGbk(outcome.title));
}

void ProductListPanel::copyCurrentAddress() {
    // Column 2 is 宝贝地址 and column 0 is 名称, in the model's header order.
    if (const auto address = currentCell(2))
        QGuiApplication::clipboard()->setText(FromGbk(*address));
}

void ProductListPanel::copyCurrentName() {
    if (const auto name = currentCell(0))
        QGuiApplication::clipboard()->setText(FromGbk(*name));
}

void ProductListPanel::openCurrentAddress() {
    // fromUserInput makes a full URL out of text such as a bare host name, and trimmed() removes
    // surrounding spaces first.
    const auto address = currentCell(2);
    if (!address)
        return;
    // A list file could carry a local path or another scheme: only a web address goes out.
    OpenWebAddress(QUrl::fromUserInput(FromGbk(*address).trimmed()));
}

} // namespace gui
