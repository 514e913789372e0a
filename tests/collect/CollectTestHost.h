#pragma once
// The host side of the collector for tests: a log that keeps the messages (as UTF-8), and a
// page source that serves page texts by address and records every address asked for.

#include "collect/CollectHost.h"
#include "text/Gbk.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace collect::testing {

class RecordingLog : public LogSink {
public:
    void log(const std::string& message) override { lines.push_back(text::GbkToUtf8(message)); }
    std::vector<std::string> lines;
};

class RecordingCount : public RowCountView {
public:
    void showRowCount(std::size_t count) override { shown.push_back(count); }
    std::vector<std::size_t> shown;
};

class PageMap : public PageSource {
public:
    // A page in the map or from otherPages is an answer; any other address gets none.
    std::optional<std::string> productPage(const std::string& address, net::EventPump*,
                                           net::Cancellation*) override {
        productRequests.push_back(address);
        if (pages.count(address) == 0 && !otherPages)
            return std::nullopt;
        return lookup(address);
    }
    std::string listingPage(std::string& address, net::EventPump*, net::Cancellation*) override {
        listingRequests.push_back(address);
        return lookup(address);
    }

    std::map<std::string, std::string> pages; // address -> GBK bytes
    // Pages that are not in the map; none: a failed fetch (empty bytes).
    std::function<std::string(const std::string&)> otherPages;
    std::vector<std::string> productRequests;
    std::vector<std::string> listingRequests;

private:
    std::string lookup(const std::string& address) {
        const auto it = pages.find(address);
        if (it != pages.end())
            return it->second;
        return otherPages ? otherPages(address) : std::string();
    }
};

} // namespace collect::testing
