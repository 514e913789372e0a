/*
 * Builds the price, title and list groups at fixed coordinates and maps between their controls and
 * the engine's RulesForm. form() reads every control as GBK text, and showForm writes a form back
 * into the controls. loadRules and saveRules pass forms to and from the options file. rules_
 * changes only after a load or a successful save, and each such change emits rulesChanged.
 */
#include "gui/PriceTitleTab.h"

#include "gui/QtText.h"
#include "gui/dialogs/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <iterator>
#include <utility>

namespace gui {

using rules::PriceRounding;

namespace {

// The rounding choices in the order of the combo box.
constexpr std::pair<PriceRounding, const char*> kRoundings[] = {
    {PriceRounding::Cents, "向上取到分（保留两位小数）"},
    {PriceRounding::Yuan, "向上取整到元"},
    {PriceRounding::Nine, "向上取到尾数 .90"},
    {PriceRounding::NinetyNine, "向上取到尾数 .99"},
};

// The label is a child of parent, which deletes it. Most callers ignore the returned pointer
// because these captions are never touched again.
QLabel* Caption(QWidget* parent, const QString& text, const QRect& place) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(place);
    return label;
}

// Sets name and place in one call. The caller keeps the pointer in a member so that form() and
// showForm can reach the edit.
QLineEdit* Edit(QWidget* parent, const char* name, const QRect& place) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(place);
    return edit;
}

} // namespace

PriceTitleTab::PriceTitleTab(std::string optionsPath, QWidget* parent)
    : QWidget(parent), optionsPath_(std::move(optionsPath)) {
    setObjectName("价格与标题");
    buildPriceGroup()->setGeometry(12, 10, 660, 96);
    buildTitleGroup()->setGeometry(12, 114, 660, 196);
    buildListGroup()->setGeometry(12, 318, 660, 56);
    auto* save = new QPushButton("保存配置", this);
    save->setObjectName("保存价格与标题");
    save->setGeometry(562, 382, 110, 30);
    connect(save, &QPushButton::clicked, this, &PriceTitleTab::saveRules);
    // A default-constructed form fills the controls until loadRules replaces it. rules_ stays
    // default-constructed until then.
    showForm({});
}

QWidget* PriceTitleTab::buildPriceGroup() {
    auto* group = new QGroupBox("价格规则", this);
    Caption(group, "售价 = 进货价 ×", QRect(16, 26, 110, 24));
    factor_ = Edit(group, "价格倍数", QRect(126, 26, 70, 24));
    Caption(group, "+", QRect(204, 26, 14, 24));
    amount_ = Edit(group, "加价金额", QRect(220, 26, 80, 24));
    Caption(group, "元", QRect(306, 26, 20, 24));
    Caption(group, "取整方式：", QRect(16, 60, 80, 24));
    rounding_ = new QComboBox(group);
    rounding_->setObjectName("取整方式");
    rounding_->setGeometry(96, 60, 204, 24);
    // Items are added in kRoundings' order, so a combo index is also an index into kRoundings.
    // form() and showForm both rely on this.
    for (const auto& [rounding, caption] : kRoundings)
        rounding_->addItem(caption);
    Caption(group, "（倍数为1、加价为0、取到分时不改任何价格）", QRect(310, 60, 340, 24));
    return group;
}

QWidget* PriceTitleTab::buildTitleGroup() {
    auto* group = new QGroupBox("标题规则", this);
    Caption(group, "标题前缀：", QRect(16, 26, 80, 24));
    prefix_ = Edit(group, "标题前缀", QRect(96, 26, 200, 24));
    Caption(group, "标题后缀：", QRect(330, 26, 80, 24));
    suffix_ = Edit(group, "标题后缀", QRect(410, 26, 200, 24));
    Caption(group, "标题长度上限：", QRect(16, 58, 110, 24));
    limit_ = Edit(group, "标题长度上限", QRect(126, 58, 60, 24));
    Caption(group, "字符（按淘宝计：一个汉字算2，字母、数字算1，淘宝为60；0为不限）",
            QRect(192, 58, 460, 24));
    Caption(group, "替换词（每行一对：原词|替换词，替换词为空则删去原词，按顺序替换）：",
            QRect(16, 88, 630, 22));
    words_ = new QPlainTextEdit(group);
    words_->setObjectName("标题替换词");
    words_->setGeometry(16, 112, 628, 74);
    return group;
}

QWidget* PriceTitleTab::buildListGroup() {
    auto* group = new QGroupBox("添加到列表", this);
    skipDuplicates_ = new QCheckBox("不重复添加", group);
    skipDuplicates_->setObjectName("不重复添加");
    skipDuplicates_->setGeometry(16, 24, 110, 24);
    Caption(group, "（列表中已有的宝贝ID不再添加；不选时照常添加，并在操作记录中提示）",
            QRect(126, 24, 520, 24));
    return group;
}

rules::RulesForm PriceTitleTab::form() const {
    rules::RulesForm form;
    // Numbers go to the engine as the text typed, so parsing and checking are left to the engine
    // and form() itself cannot fail.
    form.priceFactor = ToGbk(factor_->text());
    form.priceAdd = ToGbk(amount_->text());
    // currentIndex is -1 when nothing is selected. That value, or an index past the table, falls
    // back to Cents; index 2, for example, gives Nine.
    const int index = rounding_->currentIndex();
    form.rounding = index >= 0 && index < static_cast<int>(std::size(kRoundings))
                        ? kRoundings[index].first
                        : PriceRounding::Cents;
    form.titlePrefix = ToGbk(prefix_->text());
    form.titleSuffix = ToGbk(suffix_->text());
    form.titleLimit = ToGbk(limit_->text());
    form.titleWords = ToGbk(words_->toPlainText());
    form.skipDuplicates = skipDuplicates_->isChecked();
    return form;
}

void PriceTitleTab::showForm(const rules::RulesForm& form) {
    factor_->setText(FromGbk(form.priceFactor));
    amount_->setText(FromGbk(form.priceAdd));
    // If form.rounding matches no entry, the box keeps whatever choice it had before.
    for (int index = 0; index < static_cast<int>(std::size(kRoundings)); ++index)
        if (kRoundings[index].first == form.rounding)
            rounding_->setCurrentIndex(index);
    prefix_->setText(FromGbk(form.titlePrefix));
    suffix_->setText(FromGbk(form.titleSuffix));
    limit_->setText(FromGbk(form.titleLimit));
    words_->setPlainText(FromGbk(form.titleWords));
    skipDuplicates_->setChecked(form.skipDuplicates);
}

// The controls, the rules in force and the notice are all updated before rulesChanged is emitted.
void PriceTitleTab::loadRules() {
    rules::LoadedRules loaded = rules::LoadRules(optionsPath_);
    showForm(loaded.form);
    rules_ = std::move(loaded.rules);
    loadNotice_ = std::move(loaded.notice);
    emit rulesChanged();
}

void PriceTitleTab::saveRules() {
    // On a failed save rules_ keeps the previous rules and no signal goes out. The engine's
    // message box is shown either way.
    rules::RulesSaveOutcome outcome = rules::SaveRules(optionsPath_, form());
    if (outcome.saved) {
        rules_ = std::move(outcome.rules);
        emit rulesChanged();
    }
    MessageBox::show(FromGbk(outcome.message), FromGbk(outcome.title));
}

} // namespace gui
