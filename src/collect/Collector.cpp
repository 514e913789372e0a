#include "collect/Collector.h"

#include "app/EngineThreads.h"
#include "text/Gbk.h"

#include <chrono>
#include <future>

namespace collect {

Collector::Collector(ProductList& list, CollectHost host, settings::ServerSettings server,
                     BrowserWait wait)
    : list_(list), host_(host), server_(std::move(server)), wait_(wait),
      extractor_(std::make_shared<const ListingExtractor>(server_.taobaoItemHost)) {}

void Collector::cancel() {
    if (cancellation_)
        cancellation_->cancel();
}

void Collector::stop() {
    if (busy_)
        stopRequested_ = true;
}

bool Collector::endOnStop() {
    using namespace text::literals;
    if (!stopRequested_)
        return false;
    log("  采集已停止，列表中保留了已采集的宝贝，共  "_gbk + std::to_string(list_.count()) +
        "  个宝贝\r\n"_gbk);
    return true;
}

bool Collector::cancelled() const {
    return cancellation_ && cancellation_->cancelled();
}

void Collector::log(const std::string& message) {
    host_.log.log(message);
}

void Collector::pumpEvents() {
    if (host_.pump)
        host_.pump->processPendingEvents();
}

std::vector<ProductListRow> Collector::withoutRepeats(std::vector<ProductListRow> rows) {
    return CheckDuplicates(list_.rows(), std::move(rows), {skipDuplicates_, &host_.log});
}

void Collector::showRowCount() {
    if (host_.countView)
        host_.countView->showRowCount(list_.count());
}

ListingExtract Collector::extractOffWindow(const std::string& page,
                                           std::optional<ListingFormat> before) {
    if (!host_.pump)
        return extractor_->extract(page, before);
    // A page of several megabytes keeps the patterns busy for a while: the search runs on a
    // thread of its own while the window stays alive. A cancelled collection stops waiting for it;
    // the thread finishes on its own copies, counted among the engine's threads.
    auto search = std::make_shared<std::packaged_task<ListingExtract()>>(
        [extractor = extractor_, page, before]() { return extractor->extract(page, before); });
    std::future<ListingExtract> result = search->get_future();
    if (!app::StartEngineThread([search] { (*search)(); }))
        return extractor_->extract(page, before);
    constexpr std::chrono::milliseconds kPumpInterval(15);
    while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        if (cancelled())
            return {};
        host_.pump->waitFor(kPumpInterval);
    }
    return result.get();
}

} // namespace collect
