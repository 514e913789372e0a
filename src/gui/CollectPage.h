#pragma once
// Page 采集 of the main window: the address box with its add button and the login button, the
// package path with 更改, the product list frame, the operation log and the tiny page-loading
// browser.

#include "collect/DuplicateCheck.h"
#include "collect/ListingCrawl.h"
#include "collect/ProductList.h"
#include "gui/FileDialog.h"
#include "settings/SavePath.h"

#include <QWidget>

#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace gui {

class AddressBox;
class PageLoaderClient;
class PageLoaderPlace;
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
    // The hidden browser's client, held by 超文本浏览框3.
    PageLoaderClient* pageLoader() const;

    // The address box's text (GBK), as typed.
    std::string addressText() const;
    // The collection mode chosen on the navigation bar.
    collect::CollectionMode collectionMode() const;
    // A navigation item chose `mode`: the address caption changes, and so does the address
    // box's placeholder when the mode is another one.
    void switchMode(collect::CollectionMode mode, const QString& addressCaption);

    // Appends one complete operation log line (GBK, ending in "\r\n").
    void appendLogLine(const std::string& line);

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
    // While a collection runs, 停止 ends it.
    void setCollecting(bool collecting);
    // While a re-check runs, the list and the buttons that change it or start a run are off,
    // and 停止 ends the re-check.
    void setRechecking(bool rechecking);
    // No run, collection or re-check works on the list: it may be replaced.
    bool listFree() const { return !running_ && !collecting_ && !rechecking_; }
    void setPauseCaption(const QString& caption);
    // Opens the completion window the way a click on its small trigger button pms does.
    void clickCompletionTrigger();
    // While an Excel export runs, its menu item is off.
    void setExcelExportRunning(bool running);
    // What 导入列表 does with a product that the file names again.
    void setDuplicateCheck(std::function<collect::DuplicateCheck()> check);

signals:
    void addToListClicked();
    void loginClicked();
    // The package path changed: typed into 编辑框3, or set with its parts by 更改 or at
    // start-up.
    void savePathChanged();
    // The list panel's buttons and menu items that a host carries out.
    void startClicked();
    void pauseClicked();
    void stopClicked();
    void completionTriggerClicked();
    void excelExportRequested();
    // 复查: re-check the products of the list at their source.
    void recheckClicked();

private:
    void buildAddressRow();
    void buildSavePathRow();
    void buildLogTabs();
    // 复查 works while nothing else runs.
    void enableRecheck();

    collect::ProductList& list_;
    AddressBox* addressBox_ = nullptr;
    QLabel* addressLabel_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QLineEdit* savePathBox_ = nullptr;
    QPushButton* changeButton_ = nullptr;
    QPushButton* recheckButton_ = nullptr;
    PageLoaderPlace* pageLoaderPlace_ = nullptr;
    ProductListPanel* listPanel_ = nullptr;
    QTabWidget* logTabs_ = nullptr;
    OperationLogView* log_ = nullptr;
    settings::SavePathParts savePathParts_;
    const FileDialog savePathDialog_;
    bool running_ = false;
    bool collecting_ = false;
    bool rechecking_ = false;
};

} // namespace gui
