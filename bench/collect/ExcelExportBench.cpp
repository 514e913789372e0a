// The Excel export of a 10,000-row list: time of each export and the peak resident memory of
// the process before and after (getrusage), so the export's own share shows, and the time of the
// read-back check alone. Prints figures, asserts nothing.
//
//   excel_export_bench [ROWS] [RUNS]

#include "collect/ExcelExport.h"
#include "collect/WorkbookCheck.h"
#include "text/Gbk.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace text::literals;

long PeakResidentKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Rows like a crawled shop's: a Chinese title of about 30 characters, a price, an address and
// an offer identifier, all different.
collect::ProductList SampleList(int rows) {
    std::vector<collect::ProductListRow> all;
    all.reserve(static_cast<std::size_t>(rows));
    const std::string title = "2024夏季新款韩版宽松显瘦纯棉短袖T恤女装百搭上衣潮"_gbk;
    for (int n = 0; n < rows; ++n) {
        const std::string id = std::to_string(520000000 + n);
        all.push_back({title + " " + std::to_string(n), std::to_string(10 + n % 90) + ".50",
                       "http://detail.1688.com/offer/" + id + ".html", id});
    }
    collect::ProductList list;
    list.replaceRows(std::move(all));
    return list;
}

} // namespace

int main(int argc, char** argv) {
    const int rows = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("excel-export-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "temp.xls").string();

    const long atStart = PeakResidentKilobytes();
    const collect::ProductList list = SampleList(rows);
    const long withList = PeakResidentKilobytes();
    std::printf("rows: %d, peak resident memory at start: %ld KB, with the list: %ld KB\n", rows,
                atStart, withList);
    for (int run = 1; run <= runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const bool done = collect::ExportExcelWorkbook(list, path).done;
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        std::printf("export %d: %s in %.1f ms, file %ju bytes, peak resident memory %ld KB\n", run,
                    done ? "written" : "FAILED", took.count(),
                    static_cast<std::uintmax_t>(std::filesystem::file_size(path)),
                    PeakResidentKilobytes());
    }
    std::printf("peak resident memory added by the exports: %ld KB\n",
                PeakResidentKilobytes() - withList);
    // The read-back check is part of every export above; its own share:
    const auto start = std::chrono::steady_clock::now();
    const bool complete = collect::WorkbookFileIsComplete(path);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    std::printf("read-back check of the workbook: %s in %.1f ms\n",
                complete ? "complete" : "DAMAGED", took.count());
    std::filesystem::remove_all(folder);
    return 0;
}
