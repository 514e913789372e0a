#pragma once
// The program's icon in the desktop's notification area. A double click asks for the main
// window (showWindowRequested), a right click opens the menu "系统菜单" whose items
// "显示主窗口" and "退出程序" ask for the main window and to end the program (exitRequested); a
// single click does nothing. When the notification area is restarted the icon is added again.

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QMenu;
class QSystemTrayIcon;

namespace gui {

class TrayIcon : public QObject {
    Q_OBJECT
public:
    explicit TrayIcon(const QString& toolTip, QObject* parent = nullptr);
    ~TrayIcon() override;

    // Adds the icon to the notification area (again, after hide()).
    void show();
    void hide();
    bool isVisible() const;
    QString toolTip() const;
    QMenu* menu() const;

    // Whether the desktop has a notification area now. Without one a hidden main window could
    // not be brought back, so the main window's close box must not hide it.
    static bool available();
    // Tests decide the answer of available(); nullopt asks the desktop again.
    static void setAvailableForTests(std::optional<bool> answer);

signals:
    void showWindowRequested();
    void exitRequested();

private:
    std::unique_ptr<QMenu> menu_;
    QSystemTrayIcon* icon_;
};

} // namespace gui
