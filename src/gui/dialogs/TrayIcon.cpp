#include "gui/dialogs/TrayIcon.h"

#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

namespace gui {

namespace {

std::optional<bool>& AvailableForTests() {
    static std::optional<bool> answer;
    return answer;
}

} // namespace

TrayIcon::TrayIcon(const QString& toolTip, QObject* parent)
    : QObject(parent), menu_(std::make_unique<QMenu>(QStringLiteral("系统菜单"))),
      icon_(new QSystemTrayIcon(QIcon(QStringLiteral(":/gui/icon.png")), this)) {
    menu_->setObjectName(QStringLiteral("系统菜单"));
    // Desktops whose notification area speaks D-Bus report no double click on the icon: the
    // menu brings the window back as well.
    QAction* showWindow = menu_->addAction(QStringLiteral("显示主窗口"));
    showWindow->setObjectName(QStringLiteral("显示主窗口"));
    connect(showWindow, &QAction::triggered, this, &TrayIcon::showWindowRequested);
    QAction* exit = menu_->addAction(QStringLiteral("退出程序"));
    exit->setObjectName(QStringLiteral("退出程序"));
    connect(exit, &QAction::triggered, this, &TrayIcon::exitRequested);

    icon_->setToolTip(toolTip);
    // Qt opens the context menu itself on a right click.
    icon_->setContextMenu(menu_.get());
    connect(icon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::DoubleClick)
                    emit showWindowRequested();
            });
}

// The icon (a child) goes first and leaves the notification area; then the menu.
TrayIcon::~TrayIcon() {
    delete icon_;
}

void TrayIcon::show() {
    icon_->show();
}

void TrayIcon::hide() {
    icon_->hide();
}

bool TrayIcon::isVisible() const {
    return icon_->isVisible();
}

QString TrayIcon::toolTip() const {
    return icon_->toolTip();
}

QMenu* TrayIcon::menu() const {
    return menu_.get();
}

bool TrayIcon::available() {
    if (AvailableForTests())
        return *AvailableForTests();
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::setAvailableForTests(std::optional<bool> answer) {
    AvailableForTests() = answer;
}

} // namespace gui
