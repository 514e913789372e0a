#pragma once
// The frame 图片框1 on the collect page: the product list with its count label, the list
// commands (delete, clear, import, export, the popup menu 列表菜单 with copy and open) and the
// run buttons (start, pause, stop, and the small completion trigger pms).

#include "collect/DuplicateCheck.h"
#include "collect/ProductList.h"
#include "gui/FileDialog.h"

#include <QFrame>

#include <functional>
#include <optional>
#include <string>

class QAction;
class QLabel;
class QMenu;
class QPushButton;

namespace gui {

class ProductListModel;
class ProductListView;

class ProductListPanel : public QFrame {
    Q_OBJECT
public:
    ProductListPanel(collect::ProductList& list, QWidget* parent = nullptr);

    collect::ProductList& list() { return list_; }
    ProductListView* view() const { return view_; }
    QMenu* menu() const { return menu_; }

    // The run's controls: while it runs only pause and stop work; idle, everything but them.
    void setRunning(bool running);
    // While a re-check runs, the list is off as during a run and stop ends the re-check; there
    // is nothing to pause.
    void setRechecking(bool rechecking);
    // While a collection runs, stop works too: it ends the collection after the page in flight.
    void setCollecting(bool collecting);
    void setPauseCaption(const QString& caption);
    // Opens the completion window the way a click on its small trigger button pms does.
    void clickCompletionTrigger();
    // While an Excel export runs, its menu item is off.
    void setExcelExportRunning(bool running);

    // What an import does with a product that an earlier line of the file brought: the host
    // says, at the moment of each import. None: such products are imported without a word.
    void setDuplicateCheck(std::function<collect::DuplicateCheck()> check) {
        duplicateCheck_ = std::move(check);
    }

    // The list commands.
    void deleteSelected();
    void clearList();
    void importList();
    void exportList();
    void copyCurrentAddress();
    void copyCurrentName();
    void openCurrentAddress();

signals:
    void startClicked();
    void pauseClicked();
    void stopClicked();
    void completionTriggerClicked();
    void excelExportRequested();

private:
    void buildButtons();
    void enableStop();
    void buildMenu();
    void showCount(int count);
    void showMenu(const QPoint& position);
    // The current row's cell, or nothing when no row is current.
    std::optional<std::string> currentCell(int column) const;

    collect::ProductList& list_;
    ProductListModel* model_ = nullptr;
    ProductListView* view_ = nullptr;
    QLabel* countLabel_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    QPushButton* clearButton_ = nullptr;
    QPushButton* importButton_ = nullptr;
    QPushButton* exportButton_ = nullptr;
    QPushButton* startButton_ = nullptr;
    QPushButton* pauseButton_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QPushButton* completionTrigger_ = nullptr;
    QMenu* menu_ = nullptr;
    QAction* excelExportItem_ = nullptr;
    const FileDialog listDialog_;
    bool running_ = false;
    bool collecting_ = false;
    std::function<collect::DuplicateCheck()> duplicateCheck_;
};

} // namespace gui
