// tallowmere: the windowed program.

#include "gui/CollectPage.h"
#include "gui/CollectionHost.h"
#include "gui/ExcelExportCommand.h"
#include "gui/MainWindow.h"
#include "gui/PackageRunHost.h"
#include "gui/ProgramContext.h"
#include "gui/Startup.h"
#include "gui/browser/HiddenPageView.h"
#include "gui/browser/WebEngineSetup.h"
#include "net/NetworkSession.h"

#include <QApplication>

#include <utility>

int main(int argc, char** argv) {
    gui::ProgramContext context = gui::CurrentProgramContext();
    // libcurl and the cookie file, before any thread starts. Its end waits, with a bound, for
    // every thread the engine started, saves the cookies and tears libcurl down.
    net::NetworkSession network(context.places.cookieFilePath);
    gui::PrepareWebEngine();

    int status = 0;
    {
        QApplication application(argc, argv);
        // The main window hides into the notification area; only the exit question ends the
        // program.
        QApplication::setQuitOnLastWindowClosed(false);
        {
            gui::MainWindow window(std::move(context));
            // The window owns the hosts of collection and of the package run, and the Excel
            // export.
            auto* collection = new gui::CollectionHost(window, window.collectPage()->pageLoader());
            new gui::PackageRunHost(window);
            new gui::ExcelExportCommand(window);
            // A collection waiting for a page ends at once, so the event loops unwind.
            QObject::connect(&window, &gui::MainWindow::endRequested, &application, [collection] {
                collection->cancel();
                QCoreApplication::exit(0);
            });
            gui::Startup startup(window);
            if (startup.run())
                status = QApplication::exec();
        }
        // The window is gone, and with it the hosts: a collection was cancelled and the package
        // run stopped (its transfers aborted, so its workers end at once; a package already
        // being written gets the end's bound to finish, and is replaced whole or not at all).
        //
        // Browser objects go here, before the application object and the engine's network end.
    }
    return network.end(status);
}
