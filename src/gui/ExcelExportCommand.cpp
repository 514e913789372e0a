#include "gui/ExcelExportCommand.h"

#include "collect/ExcelExport.h"
#include "gui/CollectPage.h"
#include "gui/MainWindow.h"
#include "gui/ProductListPanel.h"
#include "gui/QtEventPump.h"
#include "gui/dialogs/MessageBox.h"

#include <QDesktopServices>
#include <QFile>

namespace gui {
namespace {

std::function<void(const QUrl&)>& TestOpener() {
    static std::function<void(const QUrl&)> opener;
    return opener;
}

} // namespace

ExcelExportCommand::ExcelExportCommand(MainWindow& window) : QObject(&window), window_(window) {
    connect(window.collectPage()->listPanel(), &ProductListPanel::excelExportRequested, this,
            &ExcelExportCommand::run);
}

void ExcelExportCommand::run() {
    const std::string path = window_.context().programDirectory + "/temp.xls";
    QtEventPump pump;
    const collect::ExcelExportOutcome outcome =
        collect::ExportExcelWorkbook(window_.productList(), path, &pump);
    if (!outcome.done) {
        MessageBox::showGbk(outcome.message, outcome.title);
        return;
    }
    const QUrl address = QUrl::fromLocalFile(QFile::decodeName(path.c_str()));
    if (TestOpener())
        TestOpener()(address);
    else
        QDesktopServices::openUrl(address);
}

void ExcelExportCommand::setOpenerForTests(std::function<void(const QUrl&)> opener) {
    TestOpener() = std::move(opener);
}

} // namespace gui
