/*
 * Builds the options page: a first tab of grouped controls at absolute geometry, then two more
 * tabs. form() reads the controls into an OptionsForm, and showForm() writes one back.
 * loadOptions() hands the controls' form to the engine to fill from the options file, then shows
 * the result. A change to any of these controls emits edited. The keep-list box saves itself on
 * every toggle and reverts if saving fails. 保存配置 saves the whole form and shows the engine's
 * message.
 */
#include "gui/SettingsPage.h"

#include "gui/PicturesWordsTab.h"
#include "gui/PriceTitleTab.h"
#include "gui/QtText.h"
#include "gui/dialogs/MessageBox.h"
#include "settings/ListSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>

#include <initializer_list>
#include <utility>

namespace gui {

using settings::HyperlinkChoice;

namespace {

// Control must be constructible from a caption and a parent, as QCheckBox, QRadioButton and
// QPushButton are.
template <typename Control>
Control* Make(QWidget* parent, const char* name, const QString& text, const QRect& place) {
    auto* control = new Control(text, parent);
    control->setObjectName(name);
    control->setGeometry(place);
    return control;
}

QLabel* Caption(QWidget* parent, const QString& text, const QRect& place) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(place);
    return label;
}

// Selects `chosen` among its group, or none of them when it is nullptr.
void SelectOne(std::initializer_list<QRadioButton*> group, QRadioButton* chosen) {
    // An auto-exclusive button cannot be unchecked while it is checked, so exclusivity is switched
    // off around setChecked. This lets a null choice leave every button unchecked.
    for (QRadioButton* button : group) {
        button->setAutoExclusive(false);
        button->setChecked(button == chosen);
        button->setAutoExclusive(true);
    }
}

} // namespace

SettingsPage::SettingsPage(std::string optionsPath, settings::ProgramOptions& values,
                           QWidget* parent)
    : QWidget(parent), optionsPath_(std::move(optionsPath)), values_(values) {
    setObjectName("SettingsPage");
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName("选择夹2");
    tabs_->setGeometry(7, 8, 688, 452);
    // The sheet gets its parent from addTab.
    auto* sheet = new QWidget;
    tabs_->addTab(sheet, "宝贝采集设置");

    buildPictureGroup(sheet)->setGeometry(12, 10, 660, 110);
    buildHyperlinkGroup(sheet)->setGeometry(12, 130, 660, 120);
    buildPackageGroup(sheet)->setGeometry(12, 260, 660, 70);
    keepList_ = Make<QCheckBox>(sheet, "keepListAtExit",
                                "退出时保留宝贝列表，下次启动时询问是否恢复（立即生效）",
                                QRect(12, 346, 520, 30));
    connect(keepList_, &QCheckBox::toggled, this, &SettingsPage::saveKeepList);
    auto* save = Make<QPushButton>(sheet, "按钮4", "保存配置", QRect(562, 346, 110, 30));
    connect(save, &QPushButton::clicked, this, &SettingsPage::saveOptions);
    priceTitleTab_ = new PriceTitleTab(optionsPath_);
    tabs_->addTab(priceTitleTab_, "价格与标题");
    picturesWordsTab_ = new PicturesWordsTab(optionsPath_);
    tabs_->addTab(picturesWordsTab_, "图片与用词");

    // These connections must follow the build calls above, since the control pointers are null
    // until then.
    for (QCheckBox* box : {downloadPictures_, taobaoOnly_})
        connect(box, &QCheckBox::toggled, this, &SettingsPage::edited);
    for (QRadioButton* button :
         {keepLinks_, removeLinks_, replaceLinks_, alibabaPackage_, taobaoPackage_})
        connect(button, &QRadioButton::toggled, this, &SettingsPage::edited);
    connect(failureChoice_, &QComboBox::currentIndexChanged, this, &SettingsPage::edited);
    connect(replacement_, &QLineEdit::textChanged, this, &SettingsPage::edited);
}

QWidget* SettingsPage::buildPictureGroup(QWidget* parent) {
    auto* group = new QGroupBox("宝贝图片选项", parent);
    downloadPictures_ = Make<QCheckBox>(group, "选择框6", "下载描述图片", QRect(16, 26, 120, 24));
    taobaoOnly_ = Make<QCheckBox>(group, "选择框7", "只下载淘宝空间图片", QRect(146, 26, 160, 24));
    Caption(group, "（只有“下载描述图片”选择时才有效）", QRect(312, 26, 300, 24));
    Caption(group, "描述图片下载失败处理方式：", QRect(16, 66, 184, 26));
    failureChoice_ = new QComboBox(group);
    failureChoice_->setObjectName("组合框1");
    failureChoice_->setGeometry(200, 66, 170, 26);
    for (const char* choice : settings::kFailureChoicesUtf8)
        failureChoice_->addItem(choice);
    // The combo starts with nothing chosen until loaded options pick an entry.
    failureChoice_->setCurrentIndex(-1);
    Caption(group, "（建议选择带删除的选项）", QRect(378, 66, 220, 26));
    return group;
}

QWidget* SettingsPage::buildHyperlinkGroup(QWidget* parent) {
    auto* group = new QGroupBox("去除超链选项", parent);
    keepLinks_ =
        Make<QRadioButton>(group, "单选框5", "不处理描述中的超链接", QRect(16, 24, 220, 24));
    removeLinks_ =
        Make<QRadioButton>(group, "单选框4", "自动去除描述中超链接", QRect(16, 52, 220, 24));
    replaceLinks_ =
        Make<QRadioButton>(group, "单选框3", "将描述中超链接替换为：", QRect(16, 82, 190, 24));
    replacement_ = new QLineEdit(group);
    replacement_->setObjectName("编辑框4");
    replacement_->setGeometry(206, 80, 436, 26);
    return group;
}

QWidget* SettingsPage::buildPackageGroup(QWidget* parent) {
    auto* group = new QGroupBox("生成选项", parent);
    alibabaPackage_ =
        Make<QRadioButton>(group, "单选框1", "生成阿里巴巴商机助理数据包", QRect(16, 30, 240, 24));
    taobaoPackage_ =
        Make<QRadioButton>(group, "单选框2", "生成淘宝助理5.X数据", QRect(280, 30, 220, 24));
    return group;
}

settings::OptionsForm SettingsPage::form() const {
    settings::OptionsForm form;
    form.downloadDescriptionPictures = downloadPictures_->isChecked();
    form.taobaoOnly = taobaoOnly_->isChecked();
    // The form also records whether the box is enabled, and showForm restores that state.
    form.taobaoOnlyEnabled = taobaoOnly_->isEnabled();
    form.failureChoice = ToGbk(failureChoice_->currentText());
    // HyperlinkChoice::None stands for no checked radio button.
    form.hyperlink = keepLinks_->isChecked()      ? HyperlinkChoice::Keep
                     : removeLinks_->isChecked()  ? HyperlinkChoice::Remove
                     : replaceLinks_->isChecked() ? HyperlinkChoice::Replace
                                                  : HyperlinkChoice::None;
    form.hyperlinkReplacement = ToGbk(replacement_->text());
    // The form stores 4 for the alibaba button, 5 for the taobao button and 0 when neither is
    // checked.
    form.packageChoice = alibabaPackage_->isChecked() ? 4 : taobaoPackage_->isChecked() ? 5 : 0;
    return form;
}

void SettingsPage::showForm(const settings::OptionsForm& form) {
    downloadPictures_->setChecked(form.downloadDescriptionPictures);
    taobaoOnly_->setChecked(form.taobaoOnly);
    taobaoOnly_->setEnabled(form.taobaoOnlyEnabled);
    // findText gives -1 for a text that is not among the entries, which leaves the combo blank.
    failureChoice_->setCurrentIndex(failureChoice_->findText(FromGbk(form.failureChoice)));
    QRadioButton* link = form.hyperlink == HyperlinkChoice::Keep      ? keepLinks_
                         : form.hyperlink == HyperlinkChoice::Remove  ? removeLinks_
                         : form.hyperlink == HyperlinkChoice::Replace ? replaceLinks_
                                                                      : nullptr;
    SelectOne({keepLinks_, removeLinks_, replaceLinks_}, link);
    replacement_->setText(FromGbk(form.hyperlinkReplacement));
    SelectOne({alibabaPackage_, taobaoPackage_}, form.packageChoice == 4   ? alibabaPackage_
                                                 : form.packageChoice == 5 ? taobaoPackage_
                                                                           : nullptr);
}

void SettingsPage::loadOptions() {
    // The engine receives the form as the controls hold it and also sets the program-wide values.
    settings::OptionsForm loaded = form();
    settings::LoadOptions(optionsPath_, loaded, values_);
    showForm(loaded);
    // The blocker keeps setChecked from calling saveKeepList and writing the value it just read
    // back to the file.
    const QSignalBlocker quiet(keepList_);
    keepList_->setChecked(settings::LoadListSettings(optionsPath_).keepAtExit);
    priceTitleTab_->loadRules();
    picturesWordsTab_->loadSettings();
}

void SettingsPage::addSheet(QWidget* sheet, const QString& caption) {
    tabs_->addTab(sheet, caption);
}

void SettingsPage::saveKeepList(bool keep) {
    if (settings::SaveKeepListAtExit(optionsPath_, keep))
        return;
    // On failure the box is put back to its earlier state without re-triggering a save, so it
    // keeps matching the file.
    const QSignalBlocker quiet(keepList_);
    keepList_->setChecked(!keep);
    MessageBox::show("配置保存失败！", "提示");
}

void SettingsPage::saveOptions() {
    const settings::SaveOutcome outcome = settings::SaveOptions(optionsPath_, form(), values_);
    // saved is emitted whatever the outcome, before the engine's message is shown.
    emit saved();
    MessageBox::show(FromGbk(outcome.message), FromGbk(outcome.title));
}

} // namespace gui
