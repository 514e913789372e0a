#pragma once
// Shown at start-up when no credential could be loaded: one sentence of what failed, and the
// app keys of the shop owner's own Open API app to enter, test and save. Saving writes the
// local preset document and points the options file at it; start-up then loads it the usual
// way. Cancelling leaves everything as it was. Tests drive the dialog through a hook instead of
// showing it modally.

#include "package/WorkerContext.h"

#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QPushButton;

namespace gui {

class AppKeysEditor;

class FirstStartDialog : public QDialog {
    Q_OBJECT
public:
    using Hook = std::function<void(FirstStartDialog& dialog)>;

    // `problem`: what failed (GBK); `optionsPath`: the options file beside which the keys are
    // kept; `gateway`: where 测试 asks.
    FirstStartDialog(const std::string& problem, std::string optionsPath,
                     const std::string& gateway, QWidget* parent = nullptr);

    // Opens the dialog modally; true when keys were saved.
    static bool ask(const std::string& problem, const std::string& optionsPath,
                    const std::string& gateway);
    // Instead of the modal dialog, the hook gets it shown and drives it; ask() then returns
    // whether it was accepted. An empty hook shows the dialog again.
    static void setTestHook(Hook hook);

    AppKeysEditor* editor() const { return editor_; }
    // 保存: the entry the fields hold joins the list, then the list is saved.
    void save();

private:
    void add(const std::string& appKey, const std::string& appSecret);
    void remove(const std::string& appKey);

    const std::string optionsPath_;
    package::ApiCredentialList draft_;
    AppKeysEditor* editor_ = nullptr;
};

} // namespace gui
