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
#include "gui/browser/HiddenPageView.h"
#include "gui/browser/WebEngineSetup.h"
#include "net/CookieStore.h"
#include "net/CurlGlobal.h"
#include "net/FetchThreads.h"
#include "package/CredentialCheckRun.h"
#include "package/PackageRun.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("tallowmere %s\n", app::kProgramVersion);
        return 0;
    }
    // libcurl's global state is set up once, before any thread starts.
    net::EnsureCurlReady();
    net::CookieStore::instance().openFile(net::DefaultCookieFilePath());
    gui::PrepareWebEngine();

    QApplication application(argc, argv);
    gui::InstallQtTranslations(application);
    // The browser engine starts on first need; its profile goes after the window's pages and
    // before the engine shuts down with the application.
    gui::BrowserProfileScope browserProfile;
    // The main window hides into the notification area; only the exit question ends the
    // program.
    QApplication::setQuitOnLastWindowClosed(false);

    int status = 0;
    {
        gui::MainWindow window(gui::CurrentProgramContext());
        // The window owns the hosts of collection and of the package run, and the Excel export.
        auto* collection = new gui::CollectionHost(window, window.collectPage()->pageLoader());
        new gui::PackageRunHost(window);
        new gui::ExcelExportCommand(window);
        // A collection waiting for a page ends at once, so the event loops unwind.
        QObject::connect(&window, &gui::MainWindow::endRequested, &application, [collection] {
            collection->cancel();
            QCoreApplication::exit(0);
        });
        gui::Startup startup(window);
        if (startup.run()) {
            // The list of a session that ended uncleanly is offered back; a clean end closes
            // the session with the list's copy up to date.
            auto* listRecovery = new gui::ListRecovery(window);
            listRecovery->offer();
            status = QApplication::exec();
            listRecovery->endCleanly();
        }
    }
    // The window is gone, and with it the package run: its transfers were aborted, so its
    // workers and the abandoned fetches end at once (a package being written is finished).
    package::WaitForPackageWorkers(std::chrono::seconds(5));
    package::WaitForCredentialChecks(std::chrono::seconds(5));
    net::WaitForFetchThreads(std::chrono::seconds(5));
    net::CookieStore::instance().save();
    return status;
}
