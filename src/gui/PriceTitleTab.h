#pragma once
// Tab 价格与标题 of the settings page: the listing rules, that is the price rule, the title rules
// and 不重复添加. The tab shows the engine's form of the rules and hands it back; the engine
// loads, checks and saves them. The rules in force are those loaded at start-up or last saved:
// what is typed but not saved reaches no run and no list.

#include "rules/RulesOptions.h"

#include <QWidget>

#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace gui {

class PriceTitleTab : public QWidget {
    Q_OBJECT
public:
    explicit PriceTitleTab(std::string optionsPath, QWidget* parent = nullptr);

    rules::RulesForm form() const;
    void showForm(const rules::RulesForm& form);

    // Start-up: the rules from the options file into the controls and into force.
    void loadRules();
    // The log message of the last load that names the values it could not use (GBK); empty
    // when all was well.
    const std::string& loadNotice() const { return loadNotice_; }
    // 保存配置 of the tab: the controls into the options file, with the engine's message.
    void saveRules();

    const rules::ListingRules& rules() const { return rules_; }

signals:
    // Other rules are in force (loaded or saved).
    void rulesChanged();

private:
    QWidget* buildPriceGroup();
    QWidget* buildTitleGroup();
    QWidget* buildListGroup();

    const std::string optionsPath_;
    rules::ListingRules rules_;
    std::string loadNotice_;
    QLineEdit* factor_ = nullptr;
    QLineEdit* amount_ = nullptr;
    QComboBox* rounding_ = nullptr;
    QLineEdit* prefix_ = nullptr;
    QLineEdit* suffix_ = nullptr;
    QLineEdit* limit_ = nullptr;
    QPlainTextEdit* words_ = nullptr;
    QCheckBox* skipDuplicates_ = nullptr;
};

} // namespace gui
