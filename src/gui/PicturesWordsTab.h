#pragma once
// Tab 图片与用词 of the settings page: square main pictures, small and repeated description
// pictures, and the forbidden advertising words with their list. The tab shows the engine's
// form and hands it back; the engine loads, checks and saves it. The settings in force are
// those loaded at start-up or last saved.

#include "rules/ShopReady.h"

#include <QWidget>

#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QShowEvent;
class QSpinBox;

namespace gui {

class PicturesWordsTab : public QWidget {
    Q_OBJECT
public:
    explicit PicturesWordsTab(std::string optionsPath, QWidget* parent = nullptr);

    rules::ShopReadyForm form() const;
    void showForm(const rules::ShopReadyForm& form);

    // Start-up: the settings from the options file into the controls and into force.
    void loadSettings();
    // The log message of the last load naming the values it could not use (GBK), or empty.
    const std::string& loadNotice() const { return loadNotice_; }
    // 保存配置 of the tab, with the engine's message.
    void saveSettings();

    const rules::ShopReady& settings() const { return settings_; }

signals:
    // Other settings are in force (loaded or saved).
    void settingsChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildPictureGroup();
    QWidget* buildWordGroup();
    void placeControls();

    const std::string optionsPath_;
    rules::ShopReady settings_;
    std::string loadNotice_;
    QLabel* mainSizeCaption_ = nullptr;
    QComboBox* mainSize_ = nullptr;
    QLabel* mainSizeNote_ = nullptr;
    QCheckBox* dropSmall_ = nullptr;
    QSpinBox* smallLimit_ = nullptr;
    QLabel* smallLimitNote_ = nullptr;
    QCheckBox* dropDuplicates_ = nullptr;
    QCheckBox* forbiddenWords_ = nullptr;
    QLabel* wordsCaption_ = nullptr;
    QPlainTextEdit* words_ = nullptr;
};

} // namespace gui
