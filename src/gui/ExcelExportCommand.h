#pragma once
// "用EXCEL打开宝贝列表": the product list written as a workbook to temp.xls in the program's
// folder, then opened with the desktop's program for it. A workbook that could not be written
// is reported and nothing is opened, so the user never sees an earlier export as the list.
//
// The export keeps the window alive between rows, so the menu item could be chosen again
// meanwhile: one export runs at a time (the item is off while it runs, and a second request is
// refused). An export that is still running when the user confirms the end of the program
// opens nothing afterwards.

#include <QObject>

namespace gui {

class MainWindow;

class ExcelExportCommand : public QObject {
    Q_OBJECT
public:
    explicit ExcelExportCommand(MainWindow& window);

    // False when an export was running already (nothing is done).
    bool run();
    bool running() const { return running_; }

private:
    MainWindow& window_;
    bool running_ = false;
    bool ending_ = false; // the program is ending: nothing more is opened
};

} // namespace gui
