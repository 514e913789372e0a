#pragma once
// Messages to the user: a modal box without an owner window, with the OK button only and no
// icon. A caller that gives no title gets "信息：". Tests install a hook that records each
// message instead of showing it, so nothing waits for a click.

#include <QString>

#include <functional>
#include <memory>
#include <string>

class QMessageBox;

namespace gui {

class MessageBox {
public:
    using Hook = std::function<void(const QString& text, const QString& title)>;

    // Shows the message and returns once the user has pressed OK (or the hook has run).
    static void show(const QString& text, const QString& title = {});
    // The same for the engine's GBK texts (outcome messages and titles).
    static void showGbk(const std::string& text, const std::string& title);

    // The box that show() opens, ready to run but not shown.
    static std::unique_ptr<QMessageBox> build(const QString& text, const QString& title);

    // Replaces showing by a call of hook (with the title as shown); an empty hook shows again.
    static void setTestHook(Hook hook);

    static QString defaultTitle();
};

} // namespace gui
