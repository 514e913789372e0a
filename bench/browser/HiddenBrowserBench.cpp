// One listing page through the hidden page loader (load, serialise, extract) against the direct
// fetch of the same page (fetch, extract), for a small page and a page of 5 MB from the
// simulator on loopback; then the peak resident memory of this process and of the browser
// engine's helper processes. Prints figures, asserts nothing. Runs on the offscreen platform
// unless QT_QPA_PLATFORM says otherwise.
//
//   hidden_browser_bench [RUNS] [small]      ("small": the small page alone, for its memory)

#include "ProcessMemory.h"
#include "collect/ListingExtractor.h"
#include "gui/browser/HiddenPageView.h"
#include "gui/browser/PageSerialisation.h"
#include "gui/browser/WebEngineSetup.h"
#include "net/Fetch.h"
#include "simulator/MarketPages.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes the vector by value, so sorting leaves the caller's order alone. For an even count it
// takes the upper middle value: four values give index 2, the third smallest. An empty vector
// gives 0.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Runs the event loop until `done` holds, looking every 5 ms.
void WaitUntil(const std::function<bool()>& done) {
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    tick.start(5);
    // Checking before exec() means no loop is entered when the condition already holds; otherwise
    // the loop ends at the first 5 ms tick that finds it true.
    if (!done())
        loop.exec();
}

// The timings hold one entry per measured run, in milliseconds. The rows and bytes are overwritten
// each run, so they describe the last run only.
struct Figures {
    std::vector<double> load, serialise, script, toGbk, browserExtract, fetch, fetchExtract;
    std::size_t browserRows = 0, fetchRows = 0, browserBytes = 0, fetchBytes = 0;
};

// Runs runs + 1 rounds on the same view and keeps all but the first. Each round loads the page in
// the view and serialises it, then repeats the serialisation as the bare script and the GBK
// conversion so the two can be timed apart. It then extracts rows from the serialised document,
// fetches the same address directly and extracts again.
void Measure(gui::HiddenPageView& view, const collect::ListingExtractor& extractor,
             const std::string& address, int runs, Figures& figures) {
    for (int run = 0; run <= runs; ++run) { // run 0 warms up
        Clock::time_point start = Clock::now();
        view.navigate(address);
        WaitUntil([&view] { return view.documentComplete() && !view.busy(); });
        const double load = MillisecondsSince(start);
        start = Clock::now();
        const std::string document = view.serializedDocument();
        const double serialise = MillisecondsSince(start);
        // The same again in its two steps: the script's answer, and its conversion to GBK.
        start = Clock::now();
        QString answer;
        bool answered = false;
        // The answer comes back asynchronously, so the callback only sets locals; WaitUntil runs
        // the event loop until the callback has fired, and only then does the timing stop.
        view.page()->runJavaScript(gui::PageSerialisationScript(),
                                   QWebEngineScript::ApplicationWorld, [&](const QVariant& result) {
                                       answer = result.toString();
                                       answered = true;
                                   });
        WaitUntil([&answered] { return answered; });
        const double script = MillisecondsSince(start);
        start = Clock::now();
        // Only the size is kept. Using it means the conversion's result is actually taken.
        const std::size_t gbkBytes = gui::SerialisationToGbk(answer).size();
        const double toGbk = MillisecondsSince(start);
        (void)gbkBytes;
        start = Clock::now();
        const std::size_t rows = extractor.extract(collect::CutAtPager(document)).rows.size();
        const double browserExtract = MillisecondsSince(start);

        std::string url = address;
        start = Clock::now();
        const std::string page = net::PageFetch(url, nullptr, 30);
        const double fetch = MillisecondsSince(start);
        start = Clock::now();
        const std::size_t fetchRows = extractor.extract(collect::CutAtPager(page)).rows.size();
        const double fetchExtract = MillisecondsSince(start);
        // The warm-up round still does every step, but none of its figures are kept.
        if (run == 0)
            continue;
        figures.load.push_back(load);
        figures.serialise.push_back(serialise);
        figures.script.push_back(script);
        figures.toGbk.push_back(toGbk);
        figures.browserExtract.push_back(browserExtract);
        figures.fetch.push_back(fetch);
        figures.fetchExtract.push_back(fetchExtract);
        figures.browserRows = rows;
        figures.fetchRows = fetchRows;
        figures.browserBytes = document.size();
        figures.fetchBytes = page.size();
    }
}

} // namespace

int main(int argc, char** argv) {
    // A RUNS that is not a number or is below 1 becomes 1; without an argument there are 5 runs.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // This has to come before QApplication is constructed, because the platform plugin is chosen
    // at that moment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    gui::PrepareWebEngine();
    QApplication application(argc, argv);
    const long before = bench::MemoryOf(::getpid()).peakResidentKb;

    httplib::Server server;
    simulator::RegisterMarketPages(server);
    server.new_task_queue = [] { return new httplib::ThreadPool(8); };
    // The server binds a free loopback port chosen by the system and listens on its own thread.
    // The wait below polls every millisecond until the server is running, so the first navigation
    // never meets a port that is not yet listening.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread listening([&server] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::string host = "http://127.0.0.1:" + std::to_string(port);

    const collect::ListingExtractor extractor("item.taobao.com");
    long helpers = 0;
    {
        // The view lives only inside this block. Its helper processes are read before the block
        // ends, while the view and its helpers still exist.
        gui::HiddenPageView view;
        // With BENCH_HIDDEN set, even to an empty value, the view is never shown.
        if (!qEnvironmentVariableIsSet("BENCH_HIDDEN"))
            view.show();
        std::printf("%-34s %9s %9s %9s %9s | %9s %9s %9s | %5s %5s %10s\n", "median of runs (ms)",
                    "load", "serialise", "extract", "total", "fetch", "extract", "total", "rows",
                    "rows", "bytes");
        std::vector<std::pair<const char*, const char*>> pages = {
            {"listing page, 10 products", "/page/offerlist_101.htm?&pageNum=1"},
            {"listing page of 5 MB, 60 products", "/page/offerlist_106.htm?&pageNum=1"}};
        // "small" drops the second, 5 MB page, so only the small page's memory shows.
        if (argc > 2 && std::string(argv[2]) == "small")
            pages.pop_back();
        for (const auto& [name, path] : pages) {
            Figures f;
            Measure(view, extractor, host + path, runs, f);
            const double load = Median(f.load), serialise = Median(f.serialise),
                         extract = Median(f.browserExtract), fetch = Median(f.fetch),
                         fetchExtract = Median(f.fetchExtract);
            std::printf("%-34s %9.1f %9.1f %9.1f %9.1f | %9.1f %9.1f %9.1f | %5zu %5zu %10zu\n",
                        name, load, serialise, extract, load + serialise + extract, fetch,
                        fetchExtract, fetch + fetchExtract, f.browserRows, f.fetchRows,
                        f.browserBytes);
            std::printf("%-34s serialise = script %.1f ms + conversion to GBK %.1f ms\n", "",
                        Median(f.script), Median(f.toGbk));
        }
        // Each helper's figure is its own high-water mark. Adding them counts shared pages once
        // per helper.
        for (pid_t pid : testing_support::DescendantProcesses(::getpid())) {
            const long peak = bench::MemoryOf(pid).peakResidentKb;
            helpers += peak;
            std::printf("helper process %d (%s): peak %ld KB\n", static_cast<int>(pid),
                        testing_support::HelperKind(pid).c_str(), peak);
        }
    }
    // VmHWM is a high-water mark, so the "after" figure can never be below "before".
    std::printf(
        "\npeak resident memory: this process %ld KB before the browser, %ld KB after;"
        " helper processes %ld KB summed (forked helpers share pages, so the sum overstates)\n",
        before, bench::MemoryOf(::getpid()).peakResidentKb, helpers);
    // Stopping the server makes listen_after_bind return, which lets the listening thread be
    // joined.
    server.stop();
    listening.join();
    return 0;
}
