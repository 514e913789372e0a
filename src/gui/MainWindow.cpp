/*
 * Assembles the main window in fixed pixel positions. The constructor builds the top strip, the
 * four pages and the status bar at the designed height. The start-up then calls the header's steps
 * in turn: it shrinks the window to its final height, adds the navigation bar and tray icon, and
 * hides the page tabs. Navigation clicks go to switchMode, which sets the banner, hint, page and
 * collection mode. The exit item, the tray's exit and a close box without a tray all lead to
 * confirmExit, which emits endConfirmed then endRequested.
 */
#include "gui/MainWindow.h"

#include "app/Version.h"
#include "gui/AppKeysGroup.h"
#include "gui/CollectPage.h"
#include "gui/HelpPage.h"
#include "gui/NavigationBar.h"
#include "gui/NavigationTargets.h"
#include "gui/PageControl.h"
#include "gui/SettingsPage.h"
#include "gui/StartPage.h"
#include "gui/StatusLine.h"
#include "gui/dialogs/ExitConfirmWindow.h"
#include "gui/dialogs/TrayIcon.h"

#include <QCloseEvent>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>

#include <utility>

namespace gui {

namespace {

constexpr int kStatusBarHeight = 20;

// The client area's height: the designed 668 gives 638, the final 625 gives 595.
int ClientHeight(int windowHeight) {
    return windowHeight - MainWindow::kTitleBarHeight;
}

} // namespace

MainWindow::MainWindow(ProgramContext context, QWidget* parent)
    : QWidget(parent), context_(std::move(context)) {
    setWindowTitle(QString("Tallowmere V") + app::kProgramVersion);
    setWindowIcon(QIcon(":/gui/icon.png"));
    // Starts at the designed height; applyStartupHeights() shrinks it later.
    setFixedSize(kWidth, ClientHeight(kDesignedHeight));
    buildTop();
    buildPages();
    statusBar_ = new QStatusBar(this);
    statusBar_->setObjectName("状态条1");
    statusBar_->setSizeGripEnabled(false);
    // Pinned to the bottom edge: at the designed height y = 638 - 20 = 618.
    statusBar_->setGeometry(0, height() - kStatusBarHeight, width(), kStatusBarHeight);
    // StatusLine works on the list and the status bar, so it is made only once both exist.
    statusLine_ = std::make_unique<StatusLine>(list_, *statusBar_);
}

MainWindow::~MainWindow() {
    // StatusLine uses the status bar, so it goes before the child widgets are deleted.
    statusLine_.reset();
    // The pages watch the product list, a member that goes before the widgets would: they go
    // first.
    const QObjectList owned = children();
    qDeleteAll(owned);
}

void MainWindow::buildTop() {
    navigationHost_ = new QWidget(this);
    navigationHost_->setObjectName("透明标签3");
    navigationHost_->setGeometry(0, 0, 736, 64);

    auto* separator = new QFrame(this);
    separator->setObjectName("画板3");
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    separator->setGeometry(0, 64, 755, 2);

    banner_ = new QLabel(this);
    banner_->setObjectName("画板8");
    banner_->setGeometry(-1, 65, 704, 38);
    hint_ = new QLabel(banner_);
    hint_->setObjectName("透明标签14");
    hint_->setGeometry(160, 10, 528, 24);
    hint_->setAttribute(Qt::WA_TranslucentBackground);
}

void MainWindow::buildPages() {
    pages_ = new PageControl(this);
    pages_->setDocumentMode(true);
    pages_->setProperty("headerless", true); // the skin draws no frame around the pages
    // The x of -3 and the height of 469 hold the pages where the designed layout had them;
    // applyStartupHeights() later trims the height to 466.
    pages_->setGeometry(-3, 107, 702, kDesignedPagesHeight);
    // The pages get no parent here; addTab() below reparents each one into the page control.
    startPage_ = new StartPage(context_.server.newsPage);
    collectPage_ = new CollectPage(list_);
    settingsPage_ = new SettingsPage(context_.places.optionsPath, programOptions_);
    settingsPage_->addSheet(new AppKeysGroup(context_), "开放平台应用");
    helpPage_ = new HelpPage(context_.server.helpPage);
    pages_->addTab(startPage_, "开始");
    pages_->addTab(collectPage_, "采集");
    pages_->addTab(settingsPage_, "配置");
    pages_->addTab(helpPage_, "帮助");
}

collect::CollectionMode MainWindow::collectionMode() const {
    return collectPage_->collectionMode();
}

void MainWindow::showStartBanner() {
    banner_->setPixmap(QPixmap(StartBanner()));
    banner_->setProperty("picture", StartBanner());
}

void MainWindow::applyStartupHeights() {
    // The window becomes 595 pixels high, the pages 466, and the status bar moves up to y = 595 -
    // 20 = 575.
    setFixedSize(kWidth, ClientHeight(kHeight));
    pages_->resize(pages_->width(), kPagesHeight);
    statusBar_->move(0, height() - kStatusBarHeight);
}

void MainWindow::buildNavigationBar() {
    navigationBar_ = new NavigationBar(navigationHost_);
    navigationBar_->setObjectName("NavigationBar");
    navigationBar_->setGeometry(navigationHost_->rect());
    // Every index from 1 to kNavigationItemCount must have a target, since its picture and caption
    // are read without a null check.
    for (int index = 1; index <= kNavigationItemCount; ++index) {
        const NavigationTarget* target = FindNavigationTarget(index);
        navigationBar_->addItem(QPixmap(target->picture), target->caption);
    }
    navigationBar_->addSeparator(kNavigationSeparatorAfter);
    navigationBar_->show();
    // Each click on an item other than the selected one arrives at switchMode with the item's
    // 1-based index.
    connect(navigationBar_, &NavigationBar::itemClicked, this, &MainWindow::switchMode);
}

void MainWindow::installTrayIcon() {
    trayIcon_ = new TrayIcon(windowTitle(), this);
    // Showing from the tray also clears a minimized or maximized state before raising the window.
    connect(trayIcon_, &TrayIcon::showWindowRequested, this, &MainWindow::bringBack);
    connect(trayIcon_, &TrayIcon::exitRequested, this, &MainWindow::confirmExit);
    trayIcon_->show();
}

void MainWindow::hidePageHeaders() {
    pages_->tabBar()->hide();
}

void MainWindow::switchMode(int index) {
    const NavigationTarget* target = FindNavigationTarget(index);
    // Unknown indexes are ignored, so the banner, page and mode stay as they were.
    if (target == nullptr)
        return;
    // The exit item changes nothing on screen; it only asks whether to end.
    if (index == kExitItem) {
        confirmExit();
        return;
    }
    banner_->setPixmap(QPixmap(target->banner));
    banner_->setProperty("picture", target->banner);
    hint_->setText(target->hint);
    // Items without a page keep the current one; items with mode None leave the collection mode
    // and emit no modeChanged().
    if (target->page)
        pages_->setCurrentIndex(static_cast<int>(*target->page));
    if (target->mode != collect::CollectionMode::None) {
        collectPage_->switchMode(target->mode, target->addressCaption);
        emit modeChanged(target->mode);
    }
}

void MainWindow::stepAsideForAnotherWindow() {
    // The offset is 40 pixels right and down (30 + 10). Past the right or bottom of the screen's
    // free area, that coordinate jumps back to the area's left or top edge.
    QPoint place = pos() + QPoint(kTitleBarHeight + 10, kTitleBarHeight + 10);
    if (const QScreen* screen = this->screen()) {
        const QRect free = screen->availableGeometry();
        if (place.x() + frameGeometry().width() > free.right())
            place.setX(free.left());
        if (place.y() + frameGeometry().height() > free.bottom())
            place.setY(free.top());
    }
    move(place);
}

void MainWindow::confirmExit() {
    if (!ExitConfirmWindow::ask())
        return;
    // Order matters: listeners of endConfirmed() settle what must be asked before endRequested()
    // starts the end.
    emit endConfirmed();
    emit endRequested();
}

void MainWindow::setStatusText(const QString& text, bool runGoesOn) {
    statusLine_->showRunText(text, runGoesOn);
}

void MainWindow::showCrawlProgress(long long pagesRead, long long pageTotal) {
    statusLine_->showCrawlProgress(pagesRead, pageTotal);
}

void MainWindow::bringBack() {
    // Only the minimized and maximized bits are cleared; the other state flags stay.
    setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    show();
    raise();
    activateWindow();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Ignored in both branches, so the close box itself never closes the window; the program ends
    // only through endRequested().
    event->ignore();
    // Without a notification area a hidden window could not come back: the close box then
    // asks whether to end the program.
    if (trayIcon_ != nullptr && TrayIcon::available())
        hide();
    else
        confirmExit();
}

void MainWindow::changeEvent(QEvent* event) {
    // The bar is only made by buildNavigationBar(), so the pointer is checked; it is repainted
    // whenever the window gains or loses activation.
    if (event->type() == QEvent::ActivationChange && navigationBar_ != nullptr)
        navigationBar_->update();
    QWidget::changeEvent(event);
}

} // namespace gui
