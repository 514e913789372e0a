#include "gui/PicturesWordsTab.h"

#include "gui/QtText.h"
#include "gui/dialogs/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

#include <utility>

namespace gui {
namespace {

QLabel* Caption(QWidget* parent, const QString& text, const QRect& place) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(place);
    return label;
}

QString SizeCaption(int size) {
    return size == 0 ? QString("不处理") : QString("%1 × %1 像素白底方图").arg(size);
}

} // namespace

PicturesWordsTab::PicturesWordsTab(std::string optionsPath, QWidget* parent)
    : QWidget(parent), optionsPath_(std::move(optionsPath)) {
    setObjectName("图片与用词");
    buildPictureGroup()->setGeometry(12, 10, 660, 124);
    buildWordGroup()->setGeometry(12, 142, 660, 232);
    auto* save = new QPushButton("保存配置", this);
    save->setObjectName("保存图片与用词");
    save->setGeometry(562, 382, 110, 30);
    connect(save, &QPushButton::clicked, this, &PicturesWordsTab::saveSettings);
    showForm({});
}

QWidget* PicturesWordsTab::buildPictureGroup() {
    auto* group = new QGroupBox("图片处理", this);
    Caption(group, "宝贝主图：", QRect(16, 26, 80, 24));
    mainSize_ = new QComboBox(group);
    mainSize_->setObjectName("主图尺寸");
    mainSize_->setGeometry(96, 26, 200, 24);
    for (int size : rules::kMainPictureSizes)
        mainSize_->addItem(SizeCaption(size), size);
    Caption(group, "（整张图放入白底正方形，不裁切，存为3MB以内的JPEG）", QRect(306, 26, 350, 24));
    dropSmall_ = new QCheckBox("去除描述中的小图：宽或高小于", group);
    dropSmall_->setObjectName("去除小图");
    dropSmall_->setGeometry(16, 58, 220, 24);
    smallLimit_ = new QSpinBox(group);
    smallLimit_->setObjectName("小图尺寸");
    smallLimit_->setGeometry(236, 58, 70, 24);
    smallLimit_->setRange(1, rules::kMaxSmallLimit);
    Caption(group, "像素（占位图、图标）", QRect(312, 58, 200, 24));
    dropDuplicates_ = new QCheckBox("去除描述中重复的图片（与前面的图片内容完全相同）", group);
    dropDuplicates_->setObjectName("去除重复图片");
    dropDuplicates_->setGeometry(16, 88, 440, 24);
    connect(dropSmall_, &QCheckBox::toggled, smallLimit_, &QSpinBox::setEnabled);
    return group;
}

QWidget* PicturesWordsTab::buildWordGroup() {
    auto* group = new QGroupBox("广告禁用词", this);
    forbiddenWords_ =
        new QCheckBox("从标题中删去禁用词，并在操作记录中列出标题和描述中的禁用词", group);
    forbiddenWords_->setObjectName("删去禁用词");
    forbiddenWords_->setGeometry(16, 24, 560, 24);
    Caption(group, "禁用词（每行一个：禁用词 或 禁用词|替换词；# 开头的行是分类标题）：",
            QRect(16, 52, 630, 22));
    words_ = new QPlainTextEdit(group);
    words_->setObjectName("禁用词");
    words_->setGeometry(16, 76, 628, 146);
    return group;
}

rules::ShopReadyForm PicturesWordsTab::form() const {
    rules::ShopReadyForm form;
    form.mainSize = mainSize_->currentData().toInt();
    form.smallLimit = dropSmall_->isChecked() ? smallLimit_->value() : 0;
    form.dropDuplicates = dropDuplicates_->isChecked();
    form.forbiddenWords = forbiddenWords_->isChecked();
    form.wordsText = ToGbk(words_->toPlainText());
    return form;
}

void PicturesWordsTab::showForm(const rules::ShopReadyForm& form) {
    const int index = mainSize_->findData(form.mainSize);
    mainSize_->setCurrentIndex(index >= 0 ? index : 0);
    dropSmall_->setChecked(form.smallLimit > 0);
    smallLimit_->setValue(form.smallLimit > 0 ? form.smallLimit : rules::kDefaultSmallLimit);
    smallLimit_->setEnabled(form.smallLimit > 0);
    dropDuplicates_->setChecked(form.dropDuplicates);
    forbiddenWords_->setChecked(form.forbiddenWords);
    words_->setPlainText(FromGbk(form.wordsText));
}

void PicturesWordsTab::loadSettings() {
    rules::LoadedShopReady loaded = rules::LoadShopReady(optionsPath_);
    showForm(loaded.form);
    settings_ = std::move(loaded.settings);
    loadNotice_ = std::move(loaded.notice);
    emit settingsChanged();
}

void PicturesWordsTab::saveSettings() {
    rules::ShopReadySaveOutcome outcome = rules::SaveShopReady(optionsPath_, form());
    if (outcome.saved) {
        settings_ = std::move(outcome.settings);
        emit settingsChanged();
    }
    MessageBox::show(FromGbk(outcome.message), FromGbk(outcome.title));
}

} // namespace gui
