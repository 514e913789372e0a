// tallowmere: the windowed program.

#include "app/Version.h"
#include "gui/CollectPage.h"
#include "gui/CollectionHost.h"
#include "gui/ExcelExportCommand.h"
#include "gui/ListRecovery.h"
#include "gui/MainWindow.h"
#include "gui/PackageRunHost.h"
#include "gui/ProgramContext.h"
#include "gui/QtTranslations.h"
#include "gui/Startup.h"
#include "gui/browser/BrowserProfile.h"
#include "gui/browser/PageLoaderClient.h"
#include "gui/browser/WebEngineSetup.h"
#include "gui/recheck/RecheckHost.h"
#include "net/NetworkSession.h"

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <utility>

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("tallowmere %s\n", app::kProgramVersion);
        return 0;
    }
    gui::ProgramContext context = gui::CurrentProgramContext();
    // libcurl and the cookie file, before any thread starts. Its end waits, with a bound, for
    // every thread the engine started, saves the cookies and tears libcurl down.
    net::NetworkSession network(context.places.cookieFilePath);
    gui::PrepareWebEngine();

    int status = 0;
    {
        QApplication application(argc, argv);
        gui::InstallQtTranslations(application);
        // The main window hides into the notification area; only the exit question ends the
        // program.
        QApplication::setQuitOnLastWindowClosed(false);
        // The browser engine starts on first need; its profile goes after the window's pages
        // and before the engine shuts down with the application.
        gui::BrowserProfileScope browserProfile;
        {
            gui::MainWindow window(std::move(context));
            // The window owns the hosts of collection, of the package run and of the re-check,
            // and the Excel export.
            auto* collection = new gui::CollectionHost(window, window.collectPage()->pageLoader());
            window.collectPage()->pageLoader()->setLog(collection);
            auto* runs = new gui::PackageRunHost(window);
            new gui::RecheckHost(window);
            new gui::ExcelExportCommand(window);
            // A collection waiting for a page ends at once, so the event loops unwind.
            QObject::connect(&window, &gui::MainWindow::endRequested, &application, [collection] {
                collection->cancel();
                QCoreApplication::exit(0);
            });
            gui::Startup startup(window);
            if (startup.run()) {
                // What the last session left (its list, its unfinished package run) is offered
                // back; a clean end closes the session with the list's copy up to date, kept for
                // the next start when the list holds products or a run was kept for later.
                auto* listRecovery = new gui::ListRecovery(window, runs);
                listRecovery->offer();
                status = QApplication::exec();
                listRecovery->endCleanly();
            }
        }
        // The window is gone, and with it the hosts: a collection was cancelled and the package
        // run stopped (its transfers aborted, so its workers end at once; a package already
        // being written gets the end's bound to finish, and is replaced whole or not at all).
    }
    return network.end(status);
}
