#include "collect/Collector.h"

namespace collect {

Collector::Collector(ProductList& list, CollectHost host, settings::ServerSettings server,
                     BrowserWait wait)
    : list_(list), host_(host), server_(std::move(server)), wait_(wait),
      extractor_(server_.taobaoItemHost) {}

void Collector::log(const std::string& message) {
    host_.log.log(message);
}

void Collector::pumpEvents() {
    if (host_.pump)
        host_.pump->processPendingEvents();
}

void Collector::showRowCount() {
    if (host_.countView)
        host_.countView->showRowCount(list_.count());
}

} // namespace collect
