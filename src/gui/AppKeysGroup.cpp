#include "gui/AppKeysGroup.h"

#include "gui/AppKeysEditor.h"
#include "gui/ProgramContext.h"
#include "gui/QtText.h"
#include "package/LocalPreset.h"

#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace gui {

namespace {

QString NativeText(const std::string& path) {
    return QString::fromStdString(path);
}

} // namespace

AppKeysGroup::AppKeysGroup(ProgramContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
    setObjectName("AppKeysGroup");
    auto* group = new QGroupBox("开放平台应用");
    source_ = new QLabel;
    source_->setObjectName("presetSource");
    source_->setWordWrap(true);
    source_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    editor_ = new AppKeysEditor;
    auto* inner = new QVBoxLayout(group);
    inner->addWidget(source_);
    inner->addWidget(editor_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->addWidget(group);

    connect(editor_, &AppKeysEditor::addRequested, this, &AppKeysGroup::add);
    connect(editor_, &AppKeysEditor::removeRequested, this, &AppKeysGroup::remove);
}

void AppKeysGroup::showEvent(QShowEvent* event) {
    refresh();
    QWidget::showEvent(event);
}

void AppKeysGroup::refresh() {
    const std::string& optionsPath = context_.places.optionsPath;
    editor_->setGateway(context_.server.gateway);
    if (package::KindOfPreset(context_.server, optionsPath) == package::PresetKind::Other) {
        source_->setText("密钥由预定信息 " + NativeText(context_.server.preset) +
                         " 提供，这里只能查看和测试，不能修改。");
        editor_->setEditable(false);
        editor_->showCredentials(context_.credentials);
        return;
    }
    const package::PresetEdit read = package::ReadLocalPreset(optionsPath);
    source_->setText("密钥保存在本机的 " +
                     NativeText(package::LocalPresetDocumentPath(optionsPath)) +
                     "（只有您的账户可以读取）。添加和删除立即保存，下次生成数据包时生效。");
    editor_->setEditable(read.done());
    editor_->showCredentials(read.credentials);
    if (!read.done())
        editor_->showNote(FromGbk(read.message), true);
}

void AppKeysGroup::add(const std::string& appKey, const std::string& appSecret) {
    const package::PresetEdit edit =
        package::AddAppKey(context_.places.optionsPath, appKey, appSecret);
    if (!edit.done()) {
        editor_->showNote(AppKeysEditor::NotesText(edit.notes) + FromGbk(edit.message), true);
        return;
    }
    // The document is the options file's preset now, and the next run uses its keys.
    context_.server = package::WithLocalPreset(context_.server, context_.places.optionsPath);
    context_.credentials = edit.credentials;
    editor_->showCredentials(edit.credentials);
    editor_->clearInputs();
    editor_->showNote(AppKeysEditor::NotesText(edit.notes) + "已保存。");
}

void AppKeysGroup::remove(const std::string& appKey) {
    const package::PresetEdit edit =
        package::RemoveAppKey(context_.places.optionsPath, appKey, true);
    if (!edit.done()) {
        editor_->showNote(FromGbk(edit.message), true);
        return;
    }
    context_.credentials = edit.credentials;
    editor_->showCredentials(edit.credentials);
    editor_->showNote("已删除 AppKey " + FromGbk(appKey) + "，已保存。");
}

} // namespace gui
