// The windowed program as a user meets it, for window-memory.sh: started as the program starts
// (the splash with its pause, the binding to one processor), then left idle, then a shop
// collected through 添加到列表 with the hidden page loader, then left alone again. Prints, one
// "name: value" a line, the time from the start of the process to the first paint of the main
// window and, at each stage, the resident memory of this process and of its child processes
// (the browser engine's helpers). Run it on a real X display (the xcb platform): the offscreen
// platform hides what the browser engine costs.
//
//   window_memory_bench PROGRAM_DIR SHOP_ADDRESS [IDLE_SECONDS] [AFTER_SECONDS]
//
// PROGRAM_DIR/options/options.ini names the marketplace (a simulator in a process of its own,
// so that its memory is not counted here). BENCH_STARTED_AT_NS (nanoseconds since 1970, taken
// just before the process was started) is the start; without it, the process's start time.
// Exit status: 0 done; 1 the program did not start or the collection listed nothing; 2 bad
// arguments.

#include "BenchProgram.h"
#include "ProcessMemory.h"
#include "gui/AddressBox.h"
#include "gui/CollectPage.h"
#include "gui/CollectionHost.h"
#include "gui/MainWindow.h"
#include "gui/PackageRunHost.h"
#include "gui/ProgramContext.h"
#include "gui/Startup.h"
#include "gui/browser/BrowserProfile.h"
#include "gui/browser/PageLoaderClient.h"
#include "gui/browser/WebEngineSetup.h"
#include "gui/dialogs/MessageBox.h"
#include "gui/dialogs/TrayIcon.h"
#include "net/CookieStore.h"
#include "net/CurlGlobal.h"
#include "net/FetchThreads.h"
#include "package/PackageRun.h"

#include <QApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

long long RealtimeNs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// When this process started, in nanoseconds since 1970.
long long ProcessStartNs() {
    if (const char* given = std::getenv("BENCH_STARTED_AT_NS"))
        return std::atoll(given);
    // Field 22 of /proc/self/stat: clock ticks after boot; the boot from /proc/uptime.
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const char* fields = text.c_str() + text.rfind(')') + 2;
    unsigned long long ticks = 0;
    for (int field = 3; field <= 22; ++field) {
        if (field == 22)
            ticks = std::strtoull(fields, nullptr, 10);
        fields = std::strchr(fields, ' ');
        if (fields == nullptr)
            return RealtimeNs();
        ++fields;
    }
    double uptime = 0;
    std::ifstream("/proc/uptime") >> uptime;
    const double started = uptime - static_cast<double>(ticks) / sysconf(_SC_CLK_TCK);
    return RealtimeNs() - static_cast<long long>(started * 1e9);
}

void Wait(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

void PrintMemory(const char* stage) {
    const bench::TreeMemory tree = bench::MemoryOfTree(::getpid());
    std::printf("%s program resident MB: %.1f\n", stage, bench::Megabytes(tree.program.residentKb));
    std::printf("%s in all resident MB: %.1f\n", stage, bench::Megabytes(tree.residentInAllKb()));
    std::printf("%s in all proportional MB: %.1f\n", stage,
                bench::Megabytes(tree.proportionalInAllKb()));
    std::printf("%s in all own MB: %.1f\n", stage, bench::Megabytes(tree.ownInAllKb()));
    std::string kinds;
    for (pid_t helper : testing_support::DescendantProcesses(::getpid()))
        kinds += (kinds.empty() ? "" : " ") + testing_support::HelperKind(helper);
    std::printf("%s helper processes: %d%s%s\n", stage, tree.helperCount, kinds.empty() ? "" : " ",
                kinds.c_str());
    std::fflush(stdout);
}

// Paints of the main window: the first one after show() is when the user sees it.
class FirstPaint : public QObject {
public:
    long long atNs = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && atNs == 0)
            atNs = RealtimeNs();
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char** argv) {
    const long long startedNs = ProcessStartNs();
    if (argc < 3 || argc > 5) {
        std::fputs("Usage: window_memory_bench PROGRAM_DIR SHOP_ADDRESS [IDLE_SECONDS] "
                   "[AFTER_SECONDS]\n",
                   stderr);
        return 2;
    }
    const std::string programDirectory = std::filesystem::absolute(argv[1]).string();
    const QString shopAddress = QString::fromUtf8(argv[2]);
    const int idleSeconds = argc > 3 ? std::atoi(argv[3]) : 5;
    const int afterSeconds = argc > 4 ? std::atoi(argv[4]) : 30;

    // As the program's main().
    net::EnsureCurlReady();
    net::CookieStore::instance().openFile(net::DefaultCookieFilePath());
    gui::PrepareWebEngine();
    QApplication application(argc, argv);
    gui::BrowserProfileScope browserProfile;
    QApplication::setQuitOnLastWindowClosed(false);
    bench::PrepareUnattendedWindow();

    int status = 0;
    {
        gui::MainWindow window(bench::ProgramContextIn(programDirectory));
        window.collectPage()->pageLoader()->setProgram(TALLOWMERE_PAGE_LOADER);
        auto* collection = new gui::CollectionHost(window, window.collectPage()->pageLoader());
        new gui::PackageRunHost(window);
        FirstPaint firstPaint;
        window.installEventFilter(&firstPaint);
        gui::Startup startup(window);
        if (!startup.run()) {
            std::fputs("window_memory_bench: the program did not start\n", stderr);
            return 1;
        }
        while (firstPaint.atNs == 0)
            Wait(std::chrono::milliseconds(5));
        std::printf("visible after s: %.3f\n",
                    static_cast<double>(firstPaint.atNs - startedNs) / 1e9);

        Wait(std::chrono::seconds(idleSeconds));
        PrintMemory("idle");

        // 店铺采集, the shop's address, 添加到列表: the crawl runs inside the click.
        window.switchMode(4);
        window.collectPage()->addressBox()->setText(shopAddress);
        QTimer::singleShot(0, &window, [&window] {
            window.findChild<QPushButton*>(QStringLiteral("添加到列表"))->click();
            QCoreApplication::exit(0);
        });
        QApplication::exec();
        std::printf("collected products: %zu\n", window.productList().count());
        PrintMemory("after collection");
        Wait(std::chrono::seconds(afterSeconds));
        PrintMemory("later");
        if (window.productList().count() == 0)
            status = 1;
        collection->cancel();
    }
    package::WaitForPackageWorkers(std::chrono::seconds(5));
    net::WaitForFetchThreads(std::chrono::seconds(5));
    return status;
}
