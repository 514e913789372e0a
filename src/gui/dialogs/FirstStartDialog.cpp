/*
 * Builds the start-up dialog that collects app keys: a bold line with what failed, an explanation
 * that depends on whether a preset is kept and whether 重试 is offered, the AppKeysEditor and a row
 * of buttons. Entries the editor asks to add or remove change draft_, a list held only by the
 * dialog until save() writes it with SaveLocalPreset beside optionsPath_. Only a successful write
 * accepts the dialog. ask() turns the dialog's result code into an Answer, either after a modal
 * exec() or after a test hook has driven the shown dialog.
 */
#include "gui/dialogs/FirstStartDialog.h"

#include "gui/AppKeysEditor.h"
#include "gui/QtText.h"
#include "gui/dialogs/MessageBox.h"
#include "package/LocalPreset.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace gui {

namespace {

// A function-local static, created on first use; ask() and setTestHook() share this one instance.
FirstStartDialog::Hook& TestHook() {
    static FirstStartDialog::Hook hook;
    return hook;
}

} // namespace

// Delegates with retry false and keptPreset empty, so no 重试 button appears and the text says the
// keys become the preset.
FirstStartDialog::FirstStartDialog(const std::string& problem, std::string optionsPath,
                                   const std::string& gateway, QWidget* parent)
    : FirstStartDialog(Offer{problem, std::move(optionsPath), gateway}, parent) {}

FirstStartDialog::FirstStartDialog(Offer offer, QWidget* parent)
    : QDialog(parent), optionsPath_(std::move(offer.optionsPath)) {
    setObjectName("FirstStartDialog");
    setWindowTitle("开放平台应用");
    setWindowModality(Qt::ApplicationModal);
    resize(600, 470);

    // The problem text arrives in GBK and is converted; the other captions are literals.
    auto* failure = new QLabel(FromGbk(offer.problem));
    failure->setObjectName("presetProblem");
    failure->setWordWrap(true);
    failure->setStyleSheet("font-weight: bold;");
    // With keptPreset empty, the text says the keys are used directly at later starts; otherwise
    // it names the kept preset service and says the keys are used together with its keys.
    QString text =
        offer.keptPreset.empty()
            ? QString(
                  "请填写您在 1688 开放平台所建应用的 AppKey 和 AppSecret（可以填写多组），按“测试”"
                  "检查后按“保存”。密钥只保存在本机（只有您的账户可以读取），以后启动时直接使用。")
            : "预定信息的设置保持不变（" + QString::fromStdString(offer.keptPreset) +
                  "）。您也可以填写自己在 1688 开放平台所建应用的 AppKey 和 AppSecret，"
                  "按“测试”检查后按“保存”：它们保存在本机（只有您的账户可以读取），"
                  "与预定信息的密钥一起使用。";
    if (offer.retry)
        text += "网络只是一时不通时，请按“重试”。";
    auto* explanation = new QLabel(text);
    explanation->setObjectName("firstStartExplanation");
    explanation->setWordWrap(true);
    editor_ = new AppKeysEditor;
    editor_->setGateway(offer.gateway);

    // The box's accepted and rejected signals are not connected to the dialog, so the roles only
    // place the buttons; the clicked connections below decide what each does.
    auto* buttons = new QDialogButtonBox;
    QPushButton* saveButton = buttons->addButton("保存", QDialogButtonBox::AcceptRole);
    saveButton->setObjectName("saveButton");
    QPushButton* cancelButton = buttons->addButton("取消", QDialogButtonBox::RejectRole);
    cancelButton->setObjectName("cancelButton");
    std::vector<QPushButton*> all{saveButton, cancelButton};
    if (offer.retry) {
        QPushButton* retryButton = buttons->addButton("重试", QDialogButtonBox::ActionRole);
        retryButton->setObjectName("retryButton");
        // done() ends with result 2, which AnswerOf maps to Retry; it cannot clash with Rejected
        // (0) or Accepted (1).
        connect(retryButton, &QPushButton::clicked, this, [this] { done(kRetryResult); });
        all.push_back(retryButton);
    }
    for (QPushButton* button : all) {
        // No button becomes the default on taking focus, so Enter in the editor's fields does not
        // press 保存 or another button.
        button->setAutoDefault(false);
        button->setProperty("roomy", true); // room around its caption at any scale
    }
    connect(saveButton, &QPushButton::clicked, this, &FirstStartDialog::save);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(failure);
    layout->addWidget(explanation);
    // Stretch 1 gives the editor all the spare height when the dialog grows.
    layout->addWidget(editor_, 1);
    layout->addWidget(buttons);

    // The editor only asks; add() and remove() own the draft and redraw the editor from it.
    connect(editor_, &AppKeysEditor::addRequested, this, &FirstStartDialog::add);
    connect(editor_, &AppKeysEditor::removeRequested, this, &FirstStartDialog::remove);
}

// Example: exec() returning 1 gives Saved, 2 gives Retry, and 0 (取消, Escape or the close box)
// gives Cancelled.
FirstStartDialog::Answer FirstStartDialog::AnswerOf(int result) {
    return result == QDialog::Accepted ? Answer::Saved
           : result == kRetryResult    ? Answer::Retry
                                       : Answer::Cancelled;
}

FirstStartDialog::Answer FirstStartDialog::ask(const Offer& offer) {
    FirstStartDialog dialog(offer);
    // The hook runs synchronously on the shown, non-modal dialog; a hook that ends nothing leaves
    // result() at 0, so the answer is Cancelled.
    if (TestHook()) {
        dialog.show();
        TestHook()(dialog);
        return AnswerOf(dialog.result());
    }
    return AnswerOf(dialog.exec());
}

void FirstStartDialog::setTestHook(Hook hook) {
    TestHook() = std::move(hook);
}

void FirstStartDialog::add(const std::string& appKey, const std::string& appSecret) {
    // The pair is checked against the entries already in the draft; on refusal the notes and
    // message are shown as an error and the inputs stay for correction.
    const package::EntryCheck check = package::CheckNewEntry(appKey, appSecret, draft_);
    if (!check.accepted) {
        editor_->showNote(AppKeysEditor::NotesText(check.notes) + FromGbk(check.message), true);
        return;
    }
    // The checked credential, not the raw strings, joins the draft; the list is redrawn and the
    // inputs are cleared.
    draft_.push_back(check.credential);
    editor_->showCredentials(draft_);
    editor_->clearInputs();
    editor_->showNote(AppKeysEditor::NotesText(check.notes) + "已加入列表，按“保存”后生效。");
}

void FirstStartDialog::remove(const std::string& appKey) {
    // The erase-remove drops every entry with that appKey; when none matches, the draft stays as
    // it was, yet the note is still shown.
    draft_.erase(
        std::remove_if(draft_.begin(), draft_.end(),
                       [&](const package::ApiCredential& entry) { return entry.appKey == appKey; }),
        draft_.end());
    editor_->showCredentials(draft_);
    editor_->showNote("已从列表中删除。");
}

void FirstStartDialog::save() {
    // A false return ends save() before anything is written.
    if (!editor_->submitPendingEntry())
        return;
    if (draft_.empty()) {
        editor_->showNote("请先添加至少一组 AppKey 和 AppSecret。", true);
        return;
    }
    // On failure the dialog stays open after the message box, so the user can correct and save
    // again; on success accept() yields Saved.
    const package::PresetEdit saved = package::SaveLocalPreset(optionsPath_, draft_);
    if (!saved.done()) {
        MessageBox::show(FromGbk(saved.message), "提示");
        return;
    }
    accept();
}

} // namespace gui
