#include "gui/ExcelExportCommand.h"

#include "app/FilePlaces.h"
#include "collect/ExcelExport.h"
#include "gui/CollectPage.h"
#include "gui/DesktopOpener.h"
#include "gui/MainWindow.h"
#include "gui/ProductListPanel.h"
#include "gui/QtEventPump.h"
#include "gui/dialogs/MessageBox.h"

#include <QFile>

#include <filesystem>

namespace gui {
ExcelExportCommand::ExcelExportCommand(MainWindow& window) : QObject(&window), window_(window) {
    connect(window.collectPage()->listPanel(), &ProductListPanel::excelExportRequested, this,
            &ExcelExportCommand::run);
}

void ExcelExportCommand::run() {
    const std::string path = window_.context().places.excelExportPath;
    // The folder of an installed program's temp.xls is made when it is first needed.
    if (!window_.context().places.portable)
        app::CreateFolders(std::filesystem::path(path).parent_path().string());
    QtEventPump pump;
    const collect::ExcelExportOutcome outcome =
        collect::ExportExcelWorkbook(window_.productList(), path, &pump);
    if (!outcome.done) {
        MessageBox::showGbk(outcome.message, outcome.title);
        return;
    }
    OpenWithDesktop(QUrl::fromLocalFile(QFile::decodeName(path.c_str())));
}

} // namespace gui
