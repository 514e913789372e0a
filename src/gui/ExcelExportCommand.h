#pragma once
// "用EXCEL打开宝贝列表": the product list written as a workbook to temp.xls in the program's
// folder, then opened with the desktop's program for it. A workbook that could not be written
// is reported and nothing is opened, so the user never sees an earlier export as the list.

#include <QObject>

namespace gui {

class MainWindow;

class ExcelExportCommand : public QObject {
    Q_OBJECT
public:
    explicit ExcelExportCommand(MainWindow& window);

    void run();

private:
    MainWindow& window_;
};

} // namespace gui
