/*
 * Serves a marketplace listing that opens only after the security check page has been shown for a
 * set time. One Gate, shared by both route handlers, holds its state behind a mutex: whether it is
 * open and when the check page was first shown. Until the gate is open, the listing redirects to
 * the check page with its own address in back. The check page reloads itself, opens the gate once
 * the hold has passed, and then redirects to back.
 */
#include "simulator/SecurityGate.h"

#include "simulator/MarketListingPages.h"
#include "simulator/MarketPages.h"
#include "text/Gbk.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

namespace simulator {
namespace {

using namespace text::literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kHtml = "text/html; charset=gbk";

std::string QueryValue(const std::string& value) {
    static const char* const hex = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : value) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        if (plain) {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 15];
        }
    }
    return encoded;
}

class Gate {
public:
    explicit Gate(SecurityGateOptions options) : options_(std::move(options)) {}

    void listing(const httplib::Request& request, httplib::Response& response) {
        const std::string host = request.get_header_value("Host");
        // Only the check page opens the gate, so a shut listing sends the browser there with the
        // listing's own address to come back to.
        if (!isOpen()) {
            response.set_redirect("http://" + securityHostFor(host) + "/sec/check.htm?back=" +
                                  QueryValue("http://" + host + request.path));
            return;
        }
        ListingPageSpec spec;
        spec.layout = PageLayout::Ordinary;
        spec.host = host;
        spec.products = ListingProducts("8", 8, 8, 1);
        spec.productCount = "8";
        spec.pageCount = "1";
        response.set_content(ListingPageHtml(spec), kHtml);
    }

    void check(const httplib::Request& request, httplib::Response& response) {
        const std::string back = request.get_param_value("back");
        if (shownLongEnough() && back.rfind("http://", 0) == 0) {
            response.set_redirect(back);
            return;
        }
        response.set_content(
            "<html><head><title>安全验证</title>"_gbk
            "<script>setTimeout(function () { location.reload(); }, 300);</script></head>"
            "<body><div class=\"sec\">您的访问受到限制，正在验证，请稍候……</div></body></html>"_gbk,
            kHtml);
    }

private:
    std::string securityHostFor(const std::string& listingHost) const {
        if (options_.securityHost.empty())
            return listingHost;
        if (options_.securityHost.find(':') != std::string::npos)
            return options_.securityHost;
        const std::size_t colon = listingHost.rfind(':');
        return options_.securityHost +
               (colon == std::string::npos ? std::string() : listingHost.substr(colon));
    }

    bool isOpen() {
        std::lock_guard<std::mutex> guard(mutex_);
        return open_;
    }

    // The first showing starts the hold; once it has passed the gate opens for good.
    bool shownLongEnough() {
        std::lock_guard<std::mutex> guard(mutex_);
        if (!firstShown_)
            firstShown_ = Clock::now();
        // Nothing ever clears open_, so every later showing redirects at once.
        if (Clock::now() - *firstShown_ >= std::chrono::milliseconds(options_.holdMilliseconds))
            open_ = true;
        return open_;
    }

    const SecurityGateOptions options_;
    std::mutex mutex_;
    bool open_ = false;
    std::optional<Clock::time_point> firstShown_;
};

} // namespace

void RegisterSecurityGate(httplib::Server& server, SecurityGateOptions options) {
    // Both handlers hold the same shared Gate, which lives as long as the server keeps them; each
    // registration makes a gate of its own.
    auto gate = std::make_shared<Gate>(std::move(options));
    server.Get("/gated/offerlist.htm",
               [gate](const httplib::Request& request, httplib::Response& response) {
                   gate->listing(request, response);
               });
    server.Get("/sec/check.htm",
               [gate](const httplib::Request& request, httplib::Response& response) {
                   gate->check(request, response);
               });
}

} // namespace simulator
