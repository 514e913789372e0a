/*
 * Runs the Excel export on the user-interface thread with an event pump, guarded by running_ and
 * ending_. running_ refuses a second request while an export is running, and ending_ refuses every
 * request once the end of the program has been asked for.
 */
#include "gui/ExcelExportCommand.h"

#include "app/FilePlaces.h"
#include "collect/ExcelExport.h"
#include "gui/CollectPage.h"
#include "gui/DesktopOpener.h"
#include "gui/MainWindow.h"
#include "gui/QtEventPump.h"
#include "gui/dialogs/MessageBox.h"

#include <QFile>

#include <filesystem>

namespace gui {

ExcelExportCommand::ExcelExportCommand(MainWindow& window) : QObject(&window), window_(window) {
    connect(window.collectPage(), &CollectPage::excelExportRequested, this,
            &ExcelExportCommand::run);
    // ending_ is never cleared, so every later request is refused.
    connect(&window, &MainWindow::endRequested, this, [this] { ending_ = true; });
}

bool ExcelExportCommand::run() {
    if (running_ || ending_)
        return false;
    running_ = true;
    window_.collectPage()->setExcelExportRunning(true);
    const std::string path = window_.context().places.excelExportPath;
    // The folder of an installed program's temp.xls is made when it is first needed.
    if (!window_.context().places.portable)
        app::CreateFolders(std::filesystem::path(path).parent_path().string());
    // The pump keeps events flowing during the export, which is why running_ and the disabled menu
    // item are needed.
    QtEventPump pump;
    const collect::ExcelExportOutcome outcome =
        collect::ExportExcelWorkbook(window_.productList(), path, &pump);
    window_.collectPage()->setExcelExportRunning(false);
    running_ = false;
    // An export that finishes after the end was requested reports nothing and opens nothing.
    if (ending_)
        return true;
    if (!outcome.done) {
        MessageBox::showGbk(outcome.message, outcome.title);
        return true;
    }
    OpenWithDesktop(QUrl::fromLocalFile(QFile::decodeName(path.c_str())));
    return true;
}

} // namespace gui
