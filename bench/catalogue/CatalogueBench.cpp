// catalogue_bench [PRODUCTS] [FETCHES]: fills a catalogue with PRODUCTS products (default
// 10,000) fetched FETCHES times each (default 30), as a year of daily runs would, and prints:
// the file's size per 1,000 fetches; how long record() holds its caller while the writer works
// (the worker's side: it must never wait for the disk); and the time a re-check of every
// product takes from its fresh fetches to the written workbook (the last rows read, compared,
// sorted and written).

#include "catalogue/Catalogue.h"
#include "catalogue/CatalogueRecorder.h"
#include "catalogue/ProductChange.h"
#include "catalogue/RecheckReport.h"
#include "text/Gbk.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

using namespace text::literals;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// A product as the simulator's answers give it: four SKUs, two pictures.
catalogue::CatalogueEntry Entry(int product, int fetch) {
    catalogue::CatalogueEntry entry;
    entry.offerId = std::to_string(620000000000LL + product);
    entry.fetchedAt = 1700000000 + fetch * 86400;
    entry.subject = "模拟宝贝 "_gbk + entry.offerId + " 保温杯 水壶 特价 包邮【新款】"_gbk;
    const int cents = 1990 + (product * 7 + fetch) % 13 * (fetch % 5 == 0 ? 10 : 0);
    char price[16];
    std::snprintf(price, sizeof price, "%d.%02d", cents / 100, cents % 100);
    entry.price = price;
    entry.priceRanges = "1:12.50;100:11.00;";
    entry.amountOnSale = "80";
    for (int s = 0; s < 4; ++s)
        entry.skus.push_back({entry.offerId + "-" + std::to_string(s),
                              (s < 2 ? "红色/"_gbk : "蓝色/"_gbk) + (s % 2 ? "M" : "S"), "15.00",
                              std::to_string(120 - fetch % 7)});
    for (int p = 1; p <= 2; ++p)
        entry.pictures.push_back({"https://cbu01.alicdn.com/img/ibank/O1CN01" + entry.offerId +
                                      "-" + std::to_string(p) + ".jpg",
                                  "0123456789abcdef0123456789abcd" + std::to_string(10 + p)});
    entry.descriptionDigest = "fedcba9876543210fedcba9876543210";
    entry.packagePath = "/home/shop/Tallowmere/aliT1700000000.csv";
    return entry;
}

long long FileSize(const std::string& path) {
    std::error_code error;
    long long size = 0;
    for (const char* suffix : {"", "-wal"}) {
        const auto part = std::filesystem::file_size(path + suffix, error);
        if (!error)
            size += static_cast<long long>(part);
    }
    return size;
}

} // namespace

int main(int argc, char** argv) {
    const int products = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int fetches = argc > 2 ? std::atoi(argv[2]) : 30;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / "tallowmere-catalogue-bench";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "catalogue.sqlite").string();

    // History: one transaction per day's run, as the writer batches them.
    const auto fillStart = Clock::now();
    {
        auto opening = catalogue::Catalogue::Open(path);
        if (!opening.writable) {
            std::fprintf(stderr, "cannot open %s\n", path.c_str());
            return 1;
        }
        for (int fetch = 0; fetch < fetches; ++fetch) {
            std::vector<catalogue::CatalogueEntry> day;
            for (int product = 0; product < products; ++product)
                day.push_back(Entry(product, fetch));
            opening.catalogue->insert(day);
        }
    }
    const double fillSeconds = Seconds(Clock::now() - fillStart);
    const long long total = static_cast<long long>(products) * fetches;
    const long long size = FileSize(path);

    // The worker's side: record() while the writer is writing what came before.
    double worstRecord = 0;
    double sumRecord = 0;
    const int recorded = 1000;
    {
        auto recorder = catalogue::CatalogueRecorder::Start(path, {});
        for (int i = 0; i < recorded; ++i) {
            catalogue::FetchedProduct product;
            product.entry = Entry(i, fetches);
            const auto start = Clock::now();
            recorder->record(std::move(product));
            const double took = Seconds(Clock::now() - start);
            worstRecord = std::max(worstRecord, took);
            sumRecord += took;
        }
        recorder->flush(std::chrono::seconds(60));
    }

    // The re-check's report of every product, from its fresh fetch.
    std::vector<std::string> ids;
    std::vector<catalogue::CatalogueEntry> fresh;
    for (int product = 0; product < products; ++product) {
        fresh.push_back(Entry(product, fetches + 1));
        ids.push_back(fresh.back().offerId);
    }
    const auto reportStart = Clock::now();
    catalogue::CatalogueOptions readOnly;
    readOnly.readOnly = true;
    auto reader = catalogue::Catalogue::Open(path, readOnly);
    const auto last = reader.catalogue->lastOf(ids);
    const auto readDone = Clock::now();
    std::vector<catalogue::ProductChange> changes;
    for (const catalogue::CatalogueEntry& now : fresh) {
        const auto found = last.find(now.offerId);
        changes.push_back(catalogue::CompareFetch(
            found == last.end() ? std::nullopt : std::optional(found->second), now, {}));
    }
    catalogue::SortBiggestFirst(changes);
    const bool written = catalogue::WriteRecheckReport((folder / "report.xlsx").string(), changes);
    const auto reportDone = Clock::now();

    std::printf("catalogue:               %d products x %d fetches = %lld rows, filled in %.1f s\n",
                products, fetches, total, fillSeconds);
    std::printf("size:                    %.1f MB, %.0f KB per 1,000 fetches\n", size / 1e6,
                size / 1024.0 / (static_cast<double>(total) / 1000));
    std::printf("record() on the caller:  %.2f us on average, %.1f us at most (%d products)\n",
                sumRecord / recorded * 1e6, worstRecord * 1e6, recorded);
    std::printf("report of %d products: %.2f s (last rows read %.2f s, compared, sorted and "
                "written %.2f s)%s\n",
                products, Seconds(reportDone - reportStart), Seconds(readDone - reportStart),
                Seconds(reportDone - readDone), written ? "" : " - NOT WRITTEN");
    std::filesystem::remove_all(folder);
    return written ? 0 : 1;
}
