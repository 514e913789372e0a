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
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

#include <utility>

namespace gui {
namespace {

// Room between a control and the caption after it.
constexpr int kGap = 6;

QLabel* Caption(QWidget* parent, const QString& text) {
    return new QLabel(text, parent);
}

// `widget` at (left, top), as wide as its text needs; returns its right edge.
int PlaceAtText(QWidget* widget, int left, int top, int height = 24) {
    widget->ensurePolished();
    widget->setGeometry(left, top, widget->sizeHint().width(), height);
    return left + widget->width();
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
    mainSizeCaption_ = Caption(group, "宝贝主图：");
    mainSize_ = new QComboBox(group);
    mainSize_->setObjectName("主图尺寸");
    for (int size : rules::kMainPictureSizes)
        mainSize_->addItem(SizeCaption(size), size);
    mainSizeNote_ = Caption(group, "（整张图放入白底正方形，不裁切，存为3MB以内的JPEG）");
    dropSmall_ = new QCheckBox("去除描述中的小图：宽或高小于", group);
    dropSmall_->setObjectName("去除小图");
    smallLimit_ = new QSpinBox(group);
    smallLimit_->setObjectName("小图尺寸");
    smallLimit_->setRange(1, rules::kMaxSmallLimit);
    smallLimitNote_ = Caption(group, "像素（占位图、图标）");
    dropDuplicates_ = new QCheckBox("去除描述中重复的图片（与前面的图片内容完全相同）", group);
    dropDuplicates_->setObjectName("去除重复图片");
    connect(dropSmall_, &QCheckBox::toggled, smallLimit_, &QSpinBox::setEnabled);
    return group;
}

QWidget* PicturesWordsTab::buildWordGroup() {
    auto* group = new QGroupBox("广告禁用词", this);
    forbiddenWords_ =
        new QCheckBox("从标题中删去禁用词，并在操作记录中列出标题和描述中的禁用词", group);
    forbiddenWords_->setObjectName("删去禁用词");
    wordsCaption_ =
        Caption(group, "禁用词（每行一个：禁用词 或 禁用词|替换词；# 开头的行是分类标题）：");
    words_ = new QPlainTextEdit(group);
    words_->setObjectName("禁用词");
    return group;
}

// Every caption and check box as wide as its text in the font it is shown in (the window's
// skin sets it only once the tab is in the window), so none is cut off at any scale; the word
// box shows whole lines.
void PicturesWordsTab::placeControls() {
    PlaceAtText(mainSizeCaption_, 16, 26);
    mainSize_->setGeometry(96, 26, 200, 24);
    PlaceAtText(mainSizeNote_, 296 + kGap, 26);
    const int spinLeft = std::max(PlaceAtText(dropSmall_, 16, 58) + kGap, 236);
    smallLimit_->setGeometry(spinLeft, 58, 70, 24);
    PlaceAtText(smallLimitNote_, spinLeft + 70 + kGap, 58);
    PlaceAtText(dropDuplicates_, 16, 88);

    PlaceAtText(forbiddenWords_, 16, 24);
    PlaceAtText(wordsCaption_, 16, 52, 22);
    words_->ensurePolished();
    // The height of one line as the box lays it out, from a document laid out the same way.
    QTextDocument probe;
    probe.setDefaultFont(words_->font());
    auto* probeLayout = new QPlainTextDocumentLayout(&probe);
    probe.setDocumentLayout(probeLayout);
    probe.setPlainText("最|");
    const qreal line =
        std::max<qreal>(1, probeLayout->blockBoundingRect(probe.firstBlock()).height());
    const int room = 146; // from the caption down to the group's lower edge
    const QMargins margins = words_->contentsMargins();
    // The first line starts below the document's margin; nothing is kept free below the last.
    const int chrome = margins.top() + margins.bottom() +
                       static_cast<int>(std::ceil(words_->document()->documentMargin()));
    const int lines = std::max(1, static_cast<int>((room - chrome) / line));
    words_->setGeometry(16, 76, 628, static_cast<int>(std::ceil(lines * line)) + chrome);
}

void PicturesWordsTab::showEvent(QShowEvent* event) {
    placeControls();
    QWidget::showEvent(event);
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
