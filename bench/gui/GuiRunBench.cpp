// A package run through the windowed program, started as the program starts it: the list
// filled with PRODUCTS rows (also written to PROGRAM_DIR/list.txt for the headless run), the
// package path set, 开始 clicked, the run waited for. Prints, one "name: value" a line, the
// run's wall time; the gaps between the ticks of a 10 ms heartbeat on the user-interface
// thread (the longest, those of 50 ms or more, and how many of them hold the periodic memory
// trim); the peak resident memory of this process, and of it with its child processes (the
// browser engine's helpers, if any run); the lines the operation log gained (also
// written to PROGRAM_DIR/gui-log.txt). Runs on the offscreen platform unless QT_QPA_PLATFORM
// says otherwise. The marketplace is whatever PROGRAM_DIR/options/options.ini names (a
// simulator in its own process, so that its memory is not counted here).
//
//   gui_run_bench PROGRAM_DIR PRODUCTS [TIMEOUT_SECONDS]
//
// Exit status: 0 the run ended with its package written; 1 it did not (the reason on standard
// error); 2 bad arguments.

#include "BenchProgram.h"
#include "ProcessMemory.h"
#include "collect/ListFile.h"
#include "gui/CollectPage.h"
#include "gui/CollectionHost.h"
#include "gui/MainWindow.h"
#include "gui/OperationLogView.h"
#include "gui/PackageRunHost.h"
#include "gui/ProgramContext.h"
#include "gui/QtText.h"
#include "gui/Startup.h"
#include "gui/browser/BrowserProfile.h"
#include "gui/browser/WebEngineSetup.h"
#include "gui/dialogs/MessageBox.h"
#include "gui/dialogs/TrayIcon.h"
#include "net/CurlGlobal.h"
#include "net/FetchThreads.h"
#include "package/PackageRun.h"
#include "settings/ServerSettings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <string>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

// The rows of the run: product identifiers 6100000xxxxx, all of which the simulator's
// catalogue answers.
std::vector<collect::ProductListRow> BenchRows(int products) {
    std::vector<collect::ProductListRow> rows;
    for (int i = 1; i <= products; ++i) {
        char id[32];
        std::snprintf(id, sizeof id, "6100000%05d", i);
        rows.push_back({std::string("product ") + id, "1.00",
                        std::string("http://detail.1688.com/offer/") + id + ".html", id});
    }
    return rows;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

double PeakResidentMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // ru_maxrss is in kilobytes
}

qint64 ThreadProcessorNs() {
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// The gaps between the ticks of a timer on the thread it lives on: the longest, and every
// one of at least `stallMs`.
class Heartbeat {
public:
    struct Gap {
        double endS; // seconds after start()
        double ms;
        double busyMs; // processor time the thread had during the gap: the rest it waited
    };

    Heartbeat(int periodMs, int stallMs) : stallNs_(qint64(stallMs) * 1000000) {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(periodMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    }
    void start() {
        clock_.start();
        last_ = 0;
        lastBusy_ = ThreadProcessorNs();
        timer_.start();
    }
    void stop() {
        tick();
        timer_.stop();
    }
    // Seconds since start().
    double now() const { return static_cast<double>(clock_.nsecsElapsed()) / 1e9; }
    const Gap& longest() const { return longest_; }
    const std::vector<Gap>& stalls() const { return stalls_; }
    int ticks() const { return ticks_; }

private:
    void tick() {
        const qint64 now = clock_.nsecsElapsed();
        const qint64 busy = ThreadProcessorNs();
        const Gap gap{static_cast<double>(now) / 1e9, static_cast<double>(now - last_) / 1e6,
                      static_cast<double>(busy - lastBusy_) / 1e6};
        if (gap.ms > longest_.ms)
            longest_ = gap;
        if (now - last_ >= stallNs_)
            stalls_.push_back(gap);
        last_ = now;
        lastBusy_ = busy;
        ++ticks_;
    }

    const qint64 stallNs_;
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 lastBusy_ = 0;
    Gap longest_{0, 0, 0};
    std::vector<Gap> stalls_;
    int ticks_ = 0;
};

// How many of the stalls hold one of the moments `times` (seconds, the heartbeat's clock).
int StallsHolding(const std::vector<Heartbeat::Gap>& stalls, const std::vector<double>& times) {
    return static_cast<int>(std::count_if(stalls.begin(), stalls.end(), [&](const auto& gap) {
        return std::any_of(times.begin(), times.end(),
                           [&](double t) { return t > gap.endS - gap.ms / 1e3 && t <= gap.endS; });
    }));
}

double MillisecondsOfMemoryTrim() {
    QElapsedTimer clock;
    clock.start();
    malloc_trim(0);
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

int Fail(const char* reason) {
    std::fprintf(stderr, "gui_run_bench: %s\n", reason);
    return 1;
}

// Runs the package run in `window` and prints its figures.
int RunThroughWindow(gui::MainWindow& window, gui::PackageRunHost& runs,
                     const std::string& programDirectory, int products, int timeoutSeconds) {
    const std::vector<collect::ProductListRow> rows = BenchRows(products);
    if (!WriteFile(programDirectory + "/list.txt", collect::ListFileBytes(rows)))
        return Fail("cannot write the list file");
    window.productList().append(rows);
    std::filesystem::create_directories(programDirectory + "/gui");
    window.collectPage()->setDefaultSavePath(
        gui::ToGbk(QString::fromStdString(programDirectory + "/gui/goods.csv")));
    auto* start = window.findChild<QPushButton*>("开始");
    if (start == nullptr)
        return Fail("the window has no 开始 button");

    // The window settles first, as it has long done when a user clicks: start-up's queued work
    // (first paint, the web pages) is not the run's.
    QEventLoop settle;
    QTimer::singleShot(std::chrono::seconds(1), &settle, &QEventLoop::quit);
    settle.exec();

    gui::OperationLogView* log = window.collectPage()->log();
    const int linesBefore = static_cast<int>(log->toPlainText().count('\n'));
    const double residentBefore = PeakResidentMegabytes();

    QEventLoop loop;
    bool ended = false;
    QObject::connect(&runs, &gui::PackageRunHost::ended, &loop, [&] {
        ended = true;
        loop.quit();
    });
    QTimer::singleShot(std::chrono::seconds(timeoutSeconds), &loop, &QEventLoop::quit);

    // The click comes from the event loop, as a user's does, with the heartbeat already going.
    Heartbeat heartbeat(10, 50);
    // The moments the periodic memory trim ended, to tell its stalls from the run's.
    std::vector<double> trims;
    if (auto* trim = window.findChild<QTimer*>("内存_优化"))
        QObject::connect(trim, &QTimer::timeout, &loop, [&] { trims.push_back(heartbeat.now()); });
    QElapsedTimer wall;
    double clickMs = 0;
    QTimer::singleShot(0, &loop, [&] {
        wall.start();
        start->click();
        clickMs = static_cast<double>(wall.nsecsElapsed()) / 1e6;
    });
    heartbeat.start();
    loop.exec();
    const double wallSeconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    heartbeat.stop();
    if (!ended) {
        runs.stop();
        return Fail("the run did not end in time");
    }

    const QString logText = log->toPlainText();
    const int logLines = static_cast<int>(logText.count('\n')) - linesBefore;
    QStringList lines = logText.split('\n');
    lines = lines.mid(linesBefore, logLines);
    WriteFile(programDirectory + "/gui-log.txt", (lines.join('\n') + '\n').toStdString());

    const auto* status = window.findChild<QStatusBar*>("状态条1");
    const std::string statusText = status ? status->currentMessage().toStdString() : "";
    std::printf("gui wall time: %.3f\n", wallSeconds);
    std::printf("gui longest stall ms: %.1f\n", heartbeat.longest().ms);
    std::printf("gui longest stall ended at s: %.3f\n", heartbeat.longest().endS);
    std::printf("gui longest stall busy ms: %.1f\n", heartbeat.longest().busyMs);
    std::printf("gui stalls of 50 ms or more: %zu\n", heartbeat.stalls().size());
    std::printf("gui stalls holding a memory trim: %d\n", StallsHolding(heartbeat.stalls(), trims));
    std::printf("gui memory trims during the run: %zu\n", trims.size());
    std::printf("gui memory trim after the run ms: %.1f\n", MillisecondsOfMemoryTrim());
    std::printf("gui heartbeat ticks: %d\n", heartbeat.ticks());
    std::printf("gui click ms: %.1f\n", clickMs);
    std::printf("gui resident before run MB: %.1f\n", residentBefore);
    std::printf("gui peak resident MB: %.1f\n", PeakResidentMegabytes());
    // The helpers' peaks are those of the processes alive at the end of the run.
    const bench::TreeMemory tree = bench::MemoryOfTree(::getpid());
    std::printf("gui peak resident in all MB: %.1f\n", bench::Megabytes(tree.peakInAllKb()));
    std::printf("gui helper processes: %d\n", tree.helperCount);
    std::printf("gui log lines: %d\n", logLines);
    std::printf("gui products left: %zu\n", window.productList().count());
    std::printf("gui status: %s\n", statusText.c_str());
    std::fflush(stdout);

    std::error_code error;
    if (std::filesystem::file_size(programDirectory + "/gui/goods.csv", error) == 0 || error)
        return Fail("the package file was not written");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fputs("Usage: gui_run_bench PROGRAM_DIR PRODUCTS [TIMEOUT_SECONDS]\n", stderr);
        return 2;
    }
    const std::string programDirectory = std::filesystem::absolute(argv[1]).string();
    const int products = std::atoi(argv[2]);
    const int timeoutSeconds = argc == 4 ? std::atoi(argv[3]) : 900;
    if (products <= 0 || products > 99999 || timeoutSeconds <= 0) {
        std::fputs("gui_run_bench: PRODUCTS must be 1 to 99999, TIMEOUT_SECONDS positive\n",
                   stderr);
        return 2;
    }

    // As the program's main(): libcurl before any thread, WebEngine's needs before the
    // application exists.
    net::EnsureCurlReady();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    gui::PrepareWebEngine();
    QApplication application(argc, argv);
    gui::BrowserProfileScope browserProfile;
    QApplication::setQuitOnLastWindowClosed(false);
    bench::PrepareUnattendedWindow();

    int status = 0;
    {
        gui::MainWindow window(bench::ProgramContextIn(programDirectory));
        new gui::CollectionHost(window);
        auto* runs = new gui::PackageRunHost(window);
        // Started as the program starts, the binding to one processor included; only the
        // splash's closing pause is left out.
        gui::Startup startup(window, {0, true});
        status = startup.run()
                     ? RunThroughWindow(window, *runs, programDirectory, products, timeoutSeconds)
                     : Fail("the program did not start");
    }
    package::WaitForPackageWorkers(std::chrono::seconds(5));
    net::WaitForFetchThreads(std::chrono::seconds(5));
    return status;
}
