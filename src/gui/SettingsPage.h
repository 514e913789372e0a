#pragma once
// Page 配置 of the main window: the package-run options. The page shows an options form and
// hands it to the engine, which loads it from and saves it to the options file and sets the
// program-wide values (failure policy, package type).

#include "settings/Options.h"

#include <QWidget>

#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QTabWidget;

namespace gui {

class PicturesWordsTab;
class PriceTitleTab;

class SettingsPage : public QWidget {
    Q_OBJECT
public:
    // `values` are the program-wide values; they outlive the page.
    SettingsPage(std::string optionsPath, settings::ProgramOptions& values,
                 QWidget* parent = nullptr);

    // The controls' state as a form, and the other way round.
    settings::OptionsForm form() const;
    void showForm(const settings::OptionsForm& form);

    // Start-up: the options file into the controls and the program-wide values, and the listing
    // rules into their tab.
    void loadOptions();
    PriceTitleTab* priceTitleTab() const { return priceTitleTab_; }
    PicturesWordsTab* picturesWordsTab() const { return picturesWordsTab_; }
    // 保存配置: the controls into the options file, with the engine's message.
    void saveOptions();
    // Another tab of the page, after the others.
    void addSheet(QWidget* sheet, const QString& caption);
    // LIST/keep_at_exit, saved as soon as the box changes: a normal end with products in the
    // list keeps it for the next start.
    void saveKeepList(bool keep);

signals:
    // A control changed (the run reads some options from the page when it uses them).
    void edited();
    // 保存配置 ran; the program-wide values may have changed.
    void saved();

private:
    QWidget* buildPictureGroup(QWidget* parent);
    QWidget* buildHyperlinkGroup(QWidget* parent);
    QWidget* buildPackageGroup(QWidget* parent);

    const std::string optionsPath_;
    settings::ProgramOptions& values_;
    QCheckBox* downloadPictures_ = nullptr;
    QCheckBox* taobaoOnly_ = nullptr;
    QComboBox* failureChoice_ = nullptr;
    QRadioButton* keepLinks_ = nullptr;
    QRadioButton* removeLinks_ = nullptr;
    QRadioButton* replaceLinks_ = nullptr;
    QLineEdit* replacement_ = nullptr;
    QRadioButton* alibabaPackage_ = nullptr;
    QRadioButton* taobaoPackage_ = nullptr;
    QCheckBox* keepList_ = nullptr;
    PriceTitleTab* priceTitleTab_ = nullptr;
    PicturesWordsTab* picturesWordsTab_ = nullptr;
    QTabWidget* tabs_ = nullptr;
};

} // namespace gui
