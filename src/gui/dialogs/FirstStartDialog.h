#pragma once
// Shown at start-up when no credential could be loaded: one sentence of what failed, and the
// app keys of the shop owner's own Open API app to enter, test and save. Saving writes the
// local preset document; with no preset set it points the options file at it, while a preset
// service the options file names stays, the keys kept beside it. Start-up then loads them the
// usual way. When the failure may have been passing (a preset is set), 重试 asks the preset
// again. Cancelling leaves everything as it was. Tests drive the dialog through a hook instead
// of showing it modally.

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

    // How the dialog ended.
    enum class Answer { Saved, Retry, Cancelled };
    // The result code of 重试.
    static constexpr int kRetryResult = 2;

    struct Offer {
        std::string problem;     // what failed (GBK)
        std::string optionsPath; // the options file beside which the keys are kept
        std::string gateway;     // where 测试 asks
        bool retry = false;      // 重试 is offered
        // The preset service that stays (native address); empty: the keys become the preset.
        std::string keptPreset{};
    };

    explicit FirstStartDialog(Offer offer, QWidget* parent = nullptr);
    // Without 重试, the keys becoming the preset.
    FirstStartDialog(const std::string& problem, std::string optionsPath,
                     const std::string& gateway, QWidget* parent = nullptr);

    // Opens the dialog modally.
    static Answer ask(const Offer& offer);
    // Instead of the modal dialog, the hook gets it shown and drives it; ask() then returns
    // whether it was accepted. An empty hook shows the dialog again.
    static void setTestHook(Hook hook);

    AppKeysEditor* editor() const { return editor_; }
    // 保存: the entry the fields hold joins the list, then the list is saved.
    void save();

private:
    void add(const std::string& appKey, const std::string& appSecret);
    void remove(const std::string& appKey);
    static Answer AnswerOf(int result);

    const std::string optionsPath_;
    package::ApiCredentialList draft_;
    AppKeysEditor* editor_ = nullptr;
};

} // namespace gui
