#pragma once
// Page 采集 of the main window: the address box with its add button and the login button, the
// package path with 更改, the product list frame, the operation log and the tiny page-loading
// browser.

#include "collect/ProductList.h"
#include "gui/FileDialog.h"
#include "settings/SavePath.h"

#include <QWidget>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace gui {

class AddressBox;
class HiddenPageView;
class OperationLogView;
class ProductListPanel;

class CollectPage : public QWidget {
    Q_OBJECT
public:
    CollectPage(collect::ProductList& list, QWidget* parent = nullptr);

    AddressBox* addressBox() const { return addressBox_; }
    QLabel* addressLabel() const { return addressLabel_; }
    ProductListPanel* listPanel() const { return listPanel_; }
    OperationLogView* log() const { return log_; }
    HiddenPageView* pageLoader() const { return pageLoader_; }

    // The address box's text (GBK), as typed.
    std::string addressText() const;

    // The package path box 编辑框3 (GBK) and the parts derived from it when it was last set
    // by the program (start-up, 更改): the picture folder's directory and name.
    std::string savePathText() const;
    const settings::SavePathParts& savePathParts() const { return savePathParts_; }
    // Start-up: the default package path, with its parts.
    void setDefaultSavePath(const std::string& path);
    // 更改: the file dialog, then the path rule; a refused path empties the box with a message.
    void chooseSavePath();

    // The run's controls: while it runs, the add and change buttons, the list and its delete,
    // clear and import buttons are off, and only pause and stop work.
    void setRunning(bool running);

signals:
    void addToListClicked();
    void loginClicked();
    // 更改 changed the package path and its parts.
    void savePathChanged();

private:
    void buildAddressRow();
    void buildSavePathRow();
    void buildLogTabs();

    collect::ProductList& list_;
    AddressBox* addressBox_ = nullptr;
    QLabel* addressLabel_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QLineEdit* savePathBox_ = nullptr;
    QPushButton* changeButton_ = nullptr;
    HiddenPageView* pageLoader_ = nullptr;
    ProductListPanel* listPanel_ = nullptr;
    QTabWidget* logTabs_ = nullptr;
    OperationLogView* log_ = nullptr;
    settings::SavePathParts savePathParts_;
    const FileDialog savePathDialog_;
};

} // namespace gui
