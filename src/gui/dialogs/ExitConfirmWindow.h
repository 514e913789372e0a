#pragma once
// Asks before the program ends. Modal; "确 定" accepts (the caller then ends the program with
// exit code 0), "取 消", Escape and the close box cancel. Tests pre-answer ask() through a hook.

#include <QDialog>

#include <functional>

namespace gui {

class ExitConfirmWindow : public QDialog {
    Q_OBJECT
public:
    using Hook = std::function<bool()>;

    explicit ExitConfirmWindow(QWidget* parent = nullptr);

    // Opens the window modally and returns true when the user confirmed.
    static bool ask(QWidget* parent = nullptr);

    // Replaces showing by the hook's answer; an empty hook shows again.
    static void setTestHook(Hook hook);
};

} // namespace gui
