// tallowmere-page-loader: loads the listing pages of a collection for the windowed program, in a
// process of its own that ends with the collection. Started by the program; it speaks on its
// standard input and output (PageLoaderWire.h) and shows nothing.

#include "gui/browser/BrowserProfile.h"
#include "gui/browser/WebEngineSetup.h"
#include "gui/pageloader/PageLoaderServer.h"

#include <QApplication>

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv) {
    // The answers go to the standard output as it was at the start; anything the browser engine
    // or Qt writes there later goes to the standard error instead. The browser's helper
    // processes do not inherit the answers descriptor.
    const int answers = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (answers < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
        return 1;
    // The cookie store rests on libcurl's share handles; it keeps no file here.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    gui::PrepareWebEngine();
    int status = 0;
    {
        QApplication application(argc, argv);
        gui::BrowserProfileScope browserProfile;
        {
            gui::PageLoaderServer server(STDIN_FILENO, answers);
            status = QApplication::exec();
        }
    }
    curl_global_cleanup();
    return status;
}
