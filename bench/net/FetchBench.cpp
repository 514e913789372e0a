// TimedFetch against the plainest libcurl transfer: 2,000 GETs of a 10 KB body from a loopback
// server, one after the other and from five threads at once. Both sides open a new connection
// for every request. Prints requests per second for each and the cost of TimedFetch per request
// relative to the bare transfer.

#include "net/Fetch.h"
#include "net/FetchThreads.h"
#include "net/TimedFetch.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>

namespace {

// Each sequential run does 2000 requests. Threaded runs give each of the 5 threads 2000 / 5 = 400,
// so the total is also 2000.
constexpr int kRequests = 2000;
constexpr int kThreads = 5;
// The server sends exactly this many bytes, and Fetch and PairedGet end a run if a body has any
// other length.
constexpr std::size_t kBodySize = 10 * 1024;

// Set once in main before any benchmark starts, and only read after that, including from the five
// threads.
std::string gUrl;

// libcurl write callback. Returning size * count tells libcurl every byte was taken; a smaller
// return makes libcurl abort the transfer.
size_t Collect(char* data, size_t size, size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

// A fresh easy handle per call, so each request opens a new connection. CURLOPT_NOSIGNAL keeps
// libcurl from using signals, which matters when five threads run this at once. On failure the
// body is emptied, which the callers report as a wrong body.
std::string BareGet(const std::string& url) {
    std::string body;
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    if (curl_easy_perform(easy) != CURLE_OK)
        body.clear();
    curl_easy_cleanup(easy);
    return body;
}

// SetItemsProcessed with the iteration count makes the library report items_per_second, which
// RateReporter reads as requests per second.
template <typename Get> void Fetch(benchmark::State& state, Get get) {
    for (auto _ : state) {
        std::string body = get(gUrl);
        if (body.size() != kBodySize) {
            state.SkipWithError("wrong body");
            break;
        }
        benchmark::DoNotOptimize(body);
    }
    state.SetItemsProcessed(state.iterations());
}

void TimedFetchGet(benchmark::State& state) {
    Fetch(state, [](const std::string& url) { return net::TimedFetch(url, 10); });
}

void BareCurlGet(benchmark::State& state) {
    Fetch(state, BareGet);
}

// Both transfers alternately in one loop, so that other load on the machine falls on both
// alike: the time of each, per request, and their ratio.
void PairedGet(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Clock::duration bare{}, timed{};
    // Both transfers run in the same iteration, so bare and timed sum over the same number of
    // requests.
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        std::string plain = BareGet(gUrl);
        Clock::time_point middle = Clock::now();
        std::string fetched = net::TimedFetch(gUrl, 10);
        Clock::time_point end = Clock::now();
        if (plain.size() != kBodySize || fetched.size() != kBodySize) {
            state.SkipWithError("wrong body");
            break;
        }
        bare += middle - start;
        timed += end - middle;
    }
    // Total microseconds divided by iterations: 2000 iterations adding up to 400000 µs gives 200
    // µs per request.
    auto perRequest = [&state](Clock::duration total) {
        return std::chrono::duration<double, std::micro>(total).count() /
               static_cast<double>(state.iterations());
    };
    state.counters["bare_us"] = perRequest(bare);
    state.counters["timed_us"] = perRequest(timed);
    // Above 1 means TimedFetch took longer per request than the bare transfer.
    state.counters["ratio"] = perRequest(timed) / perRequest(bare);
}

// The other fetches, for comparison: PageFetch (a worker thread, like TimedFetch), and the two
// that run on the calling thread.
void PageFetchGet(benchmark::State& state) {
    Fetch(state, [](const std::string& url) {
        std::string address = url;
        return net::PageFetch(address, nullptr, 10);
    });
}

void XmlHttpFetchGet(benchmark::State& state) {
    Fetch(state, [](const std::string& url) { return net::XmlHttpFetch(url, 10); });
}

void DownloadBytesGet(benchmark::State& state) {
    Fetch(state, [](const std::string& url) { return net::DownloadBytes(url, 10); });
}

BENCHMARK(BareCurlGet)->Name("Sequential/BareCurl")->Iterations(kRequests)->UseRealTime();
BENCHMARK(TimedFetchGet)->Name("Sequential/TimedFetch")->Iterations(kRequests)->UseRealTime();
BENCHMARK(BareCurlGet)
    ->Name("FiveThreads/BareCurl")
    ->Iterations(kRequests / kThreads)
    ->Threads(kThreads)
    ->UseRealTime();
BENCHMARK(TimedFetchGet)
    ->Name("FiveThreads/TimedFetch")
    ->Iterations(kRequests / kThreads)
    ->Threads(kThreads)
    ->UseRealTime();

BENCHMARK(PairedGet)->Name("Paired/BareCurlThenTimedFetch")->Iterations(kRequests)->UseRealTime();
BENCHMARK(PageFetchGet)->Name("Others/PageFetch")->Iterations(kRequests)->UseRealTime();
BENCHMARK(XmlHttpFetchGet)->Name("Others/XmlHttpFetch")->Iterations(kRequests)->UseRealTime();
BENCHMARK(DownloadBytesGet)->Name("Others/DownloadBytes")->Iterations(kRequests)->UseRealTime();

// The console output plus, at the end, requests per second of every run.
class RateReporter : public benchmark::ConsoleReporter {
public:
    // Keeps the console output and, for each run, notes items_per_second under its name. Only
    // PairedGet sets a ratio counter, so pairedRatio_ comes from that run alone.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            auto rate = run.counters.find("items_per_second");
            if (rate != run.counters.end())
                rates_[run.benchmark_name()] = rate->second.value;
            auto ratio = run.counters.find("ratio");
            if (ratio != run.counters.end())
                pairedRatio_ = ratio->second.value;
        }
    }

    void PrintRates() const {
        std::printf("\nrequests per second (10 KB GET on loopback, new connection each):\n");
        for (const auto& [name, rate] : rates_)
            std::printf("  %-40s %10.0f\n", name.c_str(), rate);
        // The bare rate divided by the timed rate equals the timed time divided by the bare time.
        // At 5000 and 4000 requests per second, that prints 1.25.
        for (const char* group : {"Sequential", "FiveThreads"}) {
            double bare = Find(std::string(group) + "/BareCurl");
            double timed = Find(std::string(group) + "/TimedFetch");
            if (bare > 0 && timed > 0)
                std::printf("  %-40s %10.2f x the bare transfer's time per request\n",
                            (std::string(group) + " TimedFetch").c_str(), bare / timed);
        }
        if (pairedRatio_ > 0)
            std::printf("  %-40s %10.2f x the bare transfer's time per request\n",
                        "Paired TimedFetch", pairedRatio_);
    }

private:
    // Matches by prefix, so the registered name still matches when the library appends more to it.
    // Map order decides which match comes first, and 0 means none, which skips that line.
    double Find(const std::string& prefix) const {
        for (const auto& [name, rate] : rates_) {
            if (name.rfind(prefix, 0) == 0)
                return rate;
        }
        return 0;
    }
    std::map<std::string, double> rates_;
    double pairedRatio_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    httplib::Server server;
    const std::string body(kBodySize, 'b');
    server.Get("/item", [&body](const httplib::Request&, httplib::Response& response) {
        response.set_content(body, "text/html");
    });
    // The system picks a free loopback port, and gUrl is built from it.
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread listener([&server] { server.listen_after_bind(); });
    // Blocks until the listener thread is serving, so the first request cannot arrive before the
    // server is ready.
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    gUrl = "http://127.0.0.1:" + std::to_string(port) + "/item?offerId=1";

    benchmark::Initialize(&argc, argv);
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRates();
    benchmark::Shutdown();

    // Stopping first makes listen_after_bind return; otherwise join would wait forever.
    server.stop();
    listener.join();
    // Lets the fetch worker threads finish before curl_global_cleanup, which must not run while
    // transfers are still going.
    net::WaitForFetchThreads(std::chrono::seconds(10));
    curl_global_cleanup();
    return 0;
}
