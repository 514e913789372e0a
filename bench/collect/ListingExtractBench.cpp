// Cutting the rows out of a listing page: a page of about 400 KB with 60 products in each of
// the four layouts (and one of 5 MB), as the crawler reads it (page text, pager cut, layout
// recognition, pairing). Times are per page.
//
// Hostile pages: the 60 products, then a run of a layout's beginning whose middle never comes
// up to 256 KB or 1 MB, and the layout's last text at the very end, so that a backtracking
// matcher would try every beginning against every later one.

#include "collect/ListingExtractor.h"
#include "simulator/MarketPages.h"
#include "text/TextOps.h"

#include <benchmark/benchmark.h>

namespace {

std::string ListingPage(simulator::PageLayout layout, std::size_t bytes) {
    simulator::ListingPageSpec spec;
    spec.layout = layout;
    spec.host = "127.0.0.1:8080";
    spec.products = simulator::ListingProducts("5500", 60, 60, 1);
    spec.afterPager = simulator::ListingProducts("9900", 4, 4, 1);
    spec.productCount = "60";
    spec.pageCount = "1";
    spec.padTo = bytes;
    return simulator::ListingPageHtml(spec);
}

void ExtractRows(benchmark::State& state, simulator::PageLayout layout, std::size_t bytes) {
    const std::string bytesOfPage = ListingPage(layout, bytes);
    const collect::ListingExtractor extractor("item.taobao.com");
    std::size_t rows = 0;
    for (auto _ : state) {
        const std::string page = text::PageText(bytesOfPage);
        const collect::ListingExtract extract = extractor.extract(collect::CutAtPager(page));
        rows = extract.rows.size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["page_KB"] = static_cast<double>(bytesOfPage.size()) / 1024;
    state.counters["rows"] = static_cast<double>(rows);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytesOfPage.size()));
}

// The 60 products of `layout`, then `unit` repeated up to `bytes`, then `close`, all before
// the pager block (the crawler reads nothing after it).
void ExtractHostile(benchmark::State& state, simulator::PageLayout layout, const char* unit,
                    const char* close, std::size_t bytes) {
    std::string bytesOfPage = ListingPage(layout, 0);
    std::string run;
    while (bytesOfPage.size() + run.size() < bytes)
        run += unit;
    run += close;
    bytesOfPage.insert(bytesOfPage.find("<div class=\"pagination\""), run);
    const collect::ListingExtractor extractor("item.taobao.com");
    std::size_t rows = 0;
    for (auto _ : state) {
        const std::string page = text::PageText(bytesOfPage);
        const collect::ListingExtract extract = extractor.extract(collect::CutAtPager(page));
        rows = extract.rows.size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["page_KB"] = static_cast<double>(bytesOfPage.size()) / 1024;
    state.counters["rows"] = static_cast<double>(rows);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytesOfPage.size()));
}

constexpr std::size_t k400KB = 400 * 1024;
constexpr std::size_t k256KB = 256 * 1024;
constexpr std::size_t k1MB = 1024 * 1024;
constexpr char kOrdinaryUnit[] = "class=title href=\"";
constexpr char kOrdinaryClose[] = "\r\n<DIV class=attributes";
constexpr char kShopStreetUnit[] = "\n<div class=\"image\">\n  <a href=\"x";
constexpr char kShopStreetClose[] = "\" target=\"_blank\">";

BENCHMARK_CAPTURE(ExtractRows, Ordinary_400KB, simulator::PageLayout::Ordinary, k400KB)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ExtractRows, Wangpu_400KB, simulator::PageLayout::Wangpu, k400KB)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ExtractRows, ShopStreet_400KB, simulator::PageLayout::ShopStreet, k400KB)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ExtractRows, NewTmall_400KB, simulator::PageLayout::NewTmall, k400KB)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ExtractRows, Ordinary_5MB, simulator::PageLayout::Ordinary, 5 * 1024 * 1024)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ExtractHostile, OrdinaryLinksWithoutTarget_256KB, simulator::PageLayout::Ordinary,
                  kOrdinaryUnit, kOrdinaryClose, k256KB)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ExtractHostile, OrdinaryLinksWithoutTarget_1MB, simulator::PageLayout::Ordinary,
                  kOrdinaryUnit, kOrdinaryClose, k1MB)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ExtractHostile, ShopStreetLinksWithoutTitle_256KB,
                  simulator::PageLayout::ShopStreet, kShopStreetUnit, kShopStreetClose, k256KB)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ExtractHostile, ShopStreetLinksWithoutTitle_1MB,
                  simulator::PageLayout::ShopStreet, kShopStreetUnit, kShopStreetClose, k1MB)
    ->Unit(benchmark::kMillisecond);

} // namespace
