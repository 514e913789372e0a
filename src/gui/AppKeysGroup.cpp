/*
 * Builds the 开放平台应用 tab and passes its actions to the package layer and the shared ProgramContext.
 * Add and remove requests from the editor edit the local preset document under the options path.
 * On success the context's credentials and the editor's list take the edit's result; on failure
 * only a note is shown. refresh runs on every show and reloads the gateway, token file, product
 * operation and keys, and it shows keys read-only when the preset kind is Other. A product
 * operation is written to the options file before the context changes, so a failed write leaves
 * both the context and the combo box as they were.
 */
#include "gui/AppKeysGroup.h"

#include "gui/AppKeysEditor.h"
#include "gui/ProgramContext.h"
#include "gui/QtText.h"
#include "gui/browser/AuthorisationWindow.h"
#include "gui/dialogs/QuestionBox.h"
#include "package/LocalPreset.h"
#include "package/MemberToken.h"
#include "package/ProductApi.h"
#include "settings/ServerSettings.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace gui {

namespace {

// QString::fromStdString reads the path's bytes as UTF-8.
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
    productApi_ = new QComboBox;
    productApi_->setObjectName("productApiBox");
    // The entries follow the order of AllProductApis, and each entry's text is its setting string,
    // which chooseProductApi later saves as it stands.
    for (package::ProductApi api : package::AllProductApis())
        productApi_->addItem(QString::fromStdString(std::string(package::ProductApiSetting(api))));
    auto* apiRow = new QHBoxLayout;
    apiRow->addWidget(new QLabel("读取商品的接口（product_api）："));
    apiRow->addWidget(productApi_);
    apiRow->addStretch();
    redirectUri_ = new QLineEdit;
    redirectUri_->setObjectName("redirectUriEdit");
    redirectUri_->setPlaceholderText("应用登记的回调地址");
    auto* authoriseButton = new QPushButton("授权");
    authoriseButton->setObjectName("appKeyAuthorise");
    // With auto-default off, pressing Enter in a dialog that holds this group does not press 授权.
    authoriseButton->setAutoDefault(false);
    authoriseButton->setProperty("roomy", true);
    apiRow->addWidget(new QLabel("回调地址："));
    // Stretch 2 gives the address field most of the row's spare width.
    apiRow->addWidget(redirectUri_, 2);
    apiRow->addWidget(authoriseButton);
    connect(authoriseButton, &QPushButton::clicked, this, &AppKeysGroup::authorise);
    auto* inner = new QVBoxLayout(group);
    inner->addWidget(source_);
    inner->addLayout(apiRow);
    inner->addWidget(editor_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->addWidget(group);

    connect(editor_, &AppKeysEditor::addRequested, this, &AppKeysGroup::add);
    connect(editor_, &AppKeysEditor::removeRequested, this, &AppKeysGroup::remove);
    // textActivated fires only on a user's choice, not on setCurrentText, so the program can set
    // the box in refresh and chooseProductApi without calling chooseProductApi again.
    connect(productApi_, &QComboBox::textActivated, this, &AppKeysGroup::chooseProductApi);
    connect(editor_, &AppKeysEditor::productApisChecked, this, &AppKeysGroup::offerProductApi);
}

void AppKeysGroup::authorise() {
    const std::string appKey = editor_->selectedAppKey();
    // The loop keeps the last credential whose appKey equals the selected key; with no selection
    // or no match the pointer stays null.
    const package::ApiCredential* credential = nullptr;
    for (const package::ApiCredential& candidate : editor_->credentials())
        if (candidate.appKey == appKey)
            credential = &candidate;
    if (credential == nullptr) {
        editor_->showNote("请先在列表中选中要授权的 AppKey。", true);
        return;
    }
    const std::string tokenFile = package::MemberTokenFilePath(context_.places.optionsPath);
    // A typed address comes first. An empty field falls back to the redirectUri saved with this
    // key's member token, and that is empty too when the key has no token.
    std::string redirect = redirectUri_->text().trimmed().toStdString();
    if (redirect.empty()) {
        const package::MemberTokens tokens = package::LoadMemberTokens(tokenFile);
        const auto found = tokens.find(appKey);
        redirect = found == tokens.end() ? std::string() : found->second.redirectUri;
    }
    if (redirect.empty()) {
        editor_->showNote("请先填写应用登记的回调地址。", true);
        return;
    }
    // The window gets the authorisation host, the gateway, the credential, the redirect address
    // and the token file. It is parented to this group and freed when closed.
    auto* window = new AuthorisationWindow(
        {context_.server.authHost, context_.server.gateway, *credential, redirect, tokenFile},
        this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    connect(window, &AuthorisationWindow::authorised, this,
            [this](const QString& text) { editor_->showNote(text); });
    window->open();
}

void AppKeysGroup::chooseProductApi(const QString& setting) {
    const std::string value = setting.toStdString();
    // Choosing the operation already in use writes nothing.
    if (value == context_.server.productApi)
        return;
    // When the options file cannot be written, the combo box goes back to the operation still in
    // the context.
    if (!settings::SaveProductApi(context_.places.optionsPath, value)) {
        editor_->showNote("设置文件写不进去，读取商品的接口没有改变。", true);
        productApi_->setCurrentText(QString::fromStdString(context_.server.productApi));
        return;
    }
    context_.server.productApi = value;
    // Setting the text again matters when offerProductApi makes the call, because the box has not
    // moved to `setting` then.
    productApi_->setCurrentText(setting);
    editor_->showNote("读取商品的接口已改为 " + setting + "，下次生成数据包时生效。");
}

void AppKeysGroup::offerProductApi(const std::vector<package::KeyApiChecks>& keys) {
    // An empty result means there is nothing to offer, and no question is asked.
    const auto offer = package::ProductApiToOffer(keys, context_.server.productApi);
    if (!offer)
        return;
    const QString setting = QString::fromStdString(std::string(package::ProductApiSetting(*offer)));
    if (QuestionBox::ask("测试结果：每组密钥都可以用 " + setting + " 读取商品，现在用的是 " +
                             QString::fromStdString(context_.server.productApi) +
                             "。\n要把读取商品的接口（product_api）改为 " + setting + " 吗？",
                         "提示"))
        chooseProductApi(setting);
}

void AppKeysGroup::showEvent(QShowEvent* event) {
    // Refreshing before the base handler means every showing reads the document afresh.
    refresh();
    QWidget::showEvent(event);
}

void AppKeysGroup::refresh() {
    const std::string& optionsPath = context_.places.optionsPath;
    editor_->setGateway(context_.server.gateway);
    editor_->setTokenFile(package::MemberTokenFilePath(optionsPath));
    productApi_->setCurrentText(QString::fromStdString(context_.server.productApi));
    // Keys from an Other preset come from the context, and the group shows them read-only.
    if (package::KindOfPreset(context_.server, optionsPath) == package::PresetKind::Other) {
        source_->setText("密钥由预定信息 " + NativeText(context_.server.preset) +
                         " 提供，这里只能查看和测试，不能修改。");
        editor_->setEditable(false);
        editor_->showCredentials(context_.credentials);
        return;
    }
    // The local document is read from disk each time. It is editable only when the read succeeded;
    // on failure the read's credentials are still listed and its message is shown as an error
    // note.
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
    // A failed add leaves the context untouched and shows the edit's notes ahead of its message.
    if (!edit.done()) {
        editor_->showNote(AppKeysEditor::NotesText(edit.notes) + FromGbk(edit.message), true);
        return;
    }
    // The document is the options file's preset now, and the next run uses its keys.
    context_.server = package::WithLocalPreset(context_.server, context_.places.optionsPath);
    // The context's credentials take the saved list, so later runs in this session use it.
    context_.credentials = edit.credentials;
    editor_->showCredentials(edit.credentials);
    editor_->clearInputs();
    editor_->showNote(AppKeysEditor::NotesText(edit.notes) + "已保存。");
}

void AppKeysGroup::remove(const std::string& appKey) {
    // Unlike add, a removal does not change context_.server; only the credential list follows the
    // edit.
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
