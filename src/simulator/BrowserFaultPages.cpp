/*
 * Registers four test routes on an httplib server, each of which misbehaves in a browser in its
 * own way. One serves a complete listing whose script loops forever after load. One streams half a
 * listing and then trickles spaces until the stall time runs out. One redirects to itself with a
 * growing counter. One sets cookies a browser has to refuse, drop or limit. The listing pages come
 * from OrdinaryListing, and the endless script is spliced in by WithScript. The only state the
 * handlers share is the options value, which is copied into the never-complete handler's lambdas.
 */
#include "simulator/BrowserFaultPages.h"

#include "simulator/MarketListingPages.h"
#include "simulator/MarketPages.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace simulator {
namespace {

// The listing HTML is built from GBK literals, so the declared charset has to match it.
constexpr const char* kHtml = "text/html; charset=gbk";

// Builds a one-page listing in the ordinary layout with six products. `idPrefix` keeps each
// route's products apart, for example "41" for the endless script and "42" for the stalled page.
// The count markers show 6 products on 1 page.
std::string OrdinaryListing(const std::string& host, const std::string& idPrefix) {
    ListingPageSpec spec;
    spec.layout = PageLayout::Ordinary;
    spec.host = host;
    spec.products = ListingProducts(idPrefix, 6, 6, 1);
    spec.productCount = "6";
    spec.pageCount = "1";
    return ListingPageHtml(spec);
}

// `page` with `script` put in front of its closing body tag.
std::string WithScript(std::string page, const std::string& script) {
    // The search is case-sensitive and looks for the upper-case tag that the ordinary layout ends
    // with. If the tag is not found, the script is appended at the very end of the page.
    const std::size_t end = page.rfind("</BODY>");
    page.insert(end == std::string::npos ? page.size() : end, "<SCRIPT>" + script + "</SCRIPT>");
    return page;
}

} // namespace

// `options` is taken by value so that the lambdas can keep their own copy after registration
// returns.
void RegisterBrowserFaultPages(httplib::Server& server, BrowserFaultOptions options) {
    // The loop starts 50 ms after the load event, so the page counts as fully loaded before its
    // script hangs the page's thread.
    server.Get("/fault/endless-script.htm", [](const httplib::Request& request,
                                               httplib::Response& response) {
        response.set_content(WithScript(OrdinaryListing(request.get_header_value("Host"), "41"),
                                        "window.addEventListener('load', function () {"
                                        " setTimeout(function () { for (;;) {} }, 50); });"),
                             kHtml);
    });
    server.Get("/fault/never-complete.htm",
               [options](const httplib::Request& request, httplib::Response& response) {
                   std::string page = OrdinaryListing(request.get_header_value("Host"), "42");
                   // The page is cut at half its bytes, so its closing tags are never sent.
                   page.resize(page.size() / 2);
                   // The content provider is called again and again, and its lambda may be copied.
                   // The shared flag records across those calls that the half page has already
                   // gone out.
                   auto sent = std::make_shared<bool>(false);
                   response.set_chunked_content_provider(
                       kHtml, [page, sent, options](std::size_t, httplib::DataSink& sink) {
                           if (!*sent) {
                               *sent = true;
                               // Only the first call writes the page. A failed write returns
                               // false, which ends the response.
                               return sink.write(page.data(), page.size());
                           }
                           // A space now and then: the page never ends, and a browser that
                           // went away shows as a failed write.
                           const auto until = std::chrono::steady_clock::now() +
                                              std::chrono::milliseconds(options.stallMilliseconds);
                           // Writes one space every 50 ms, so the default 10000 ms sends about 200
                           // spaces. Checking `is_writable` first notices a browser that has gone
                           // away before writing to it.
                           while (std::chrono::steady_clock::now() < until) {
                               std::this_thread::sleep_for(std::chrono::milliseconds(50));
                               if (!sink.is_writable() || !sink.write(" ", 1))
                                   return false;
                           }
                           // Once the stall time has passed, the chunked body is ended, still
                           // without the rest of the page.
                           sink.done();
                           return true;
                       });
               });
    server.Get("/fault/redirect-loop.htm",
               [](const httplib::Request& request, httplib::Response& response) {
                   // A missing or non-numeric `n` reads as 0, so the first hop goes to n=1; n=5
                   // goes to n=6.
                   const long next = std::atol(request.get_param_value("n").c_str()) + 1;
                   response.set_redirect("/fault/redirect-loop.htm?n=" + std::to_string(next));
               });
    server.Get("/fault/odd-cookies.htm", [](const httplib::Request&, httplib::Response& response) {
        // Each `set_header` call adds its own Set-Cookie header. The browser should reject the
        // foreign domain, drop the expired cookie, withhold the Secure one over http, and keep
        // odd_path only under /fault. The value of odd_long is 3000 bytes.
        for (const std::string& cookie :
             {std::string("odd_path=1; Path=/fault; Max-Age=3600"),
              std::string("odd_http=2; Path=/; HttpOnly"),
              std::string("odd_secure=3; Path=/; Secure"),
              std::string("odd_foreign=4; Domain=example.com; Path=/"),
              std::string("odd_past=5; Path=/; Expires=Thu, 01 Jan 1970 00:00:01 GMT"),
              std::string("odd_spaces=a b c; Path=/"),
              std::string("odd_long=") + std::string(3000, 'L') + "; Path=/; Max-Age=600"})
            response.set_header("Set-Cookie", cookie);
        response.set_content("<!DOCTYPE html><html><body>cookies</body></html>", kHtml);
    });
}

} // namespace simulator
