/*
 * Runs one blocking HTTP exchange through a libcurl easy handle owned by a CurlTransfer and
 * returns the answer's body. The request's fields set the escaped address, the allowed protocols,
 * an optional proxy with credentials, a fixed header block and the method. The phase time-out
 * becomes libcurl's connect, low-speed and total limits. Cookies come either from the request's
 * own Cookie line or from the shared cookie store, which is told afterwards when the answer set
 * cookies. The second overload wraps a bare address and time-out, leaving every other field at its
 * default.
 */
#include "net/XmlHttpFetch.h"

#include "net/CookieStore.h"
#include "net/CurlTransfer.h"
#include "net/Fetch.h"
#include "net/RequestHeaders.h"
#include "net/SetCookieLines.h"
#include "net/TransferSetup.h"
#include "net/UrlParts.h"

namespace net {

std::chrono::milliseconds XmlHttpPhaseTimeout(int timeoutSeconds) {
    // Example: 20 gives 20000 ms; 0 or -3 gives 15000 ms. The product is formed in long.
    return std::chrono::milliseconds(timeoutSeconds > 0 ? timeoutSeconds * 1000L : 15000L);
}

std::string XmlHttpFetch(const XmlHttpRequest& request, std::string* cookiesOut) {
    CurlTransfer transfer;
    // A transfer without a usable handle gives the same empty body as a failed exchange, so
    // callers cannot tell the two apart.
    if (!transfer.valid())
        return {};
    CURL* easy = transfer.handle();

    const std::string method = request.method.empty() ? std::string("GET") : request.method;
    const std::string& referrer = request.referrer.empty() ? request.url : request.referrer;
    const long milliseconds =
        static_cast<long>(XmlHttpPhaseTimeout(request.timeoutSeconds).count());

    // The whole address is escaped before libcurl parses it, not only its path.
    const std::string address = escapeUnsafeBytes(request.url);
    curl_easy_setopt(easy, CURLOPT_URL, address.c_str());
    UseProtocols(easy, "http,https,file", true, "http,https");
    if (!request.proxy.empty()) {
        UseHttpProxy(easy, request.proxy);
        if (!request.proxyUser.empty()) {
            curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, request.proxyUser.c_str());
            curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, request.proxyPassword.c_str());
        }
    }

    std::string block;
    block += HeaderLine("Referrer", referrer);
    block += HeaderLine("Accept", kRequestAccept);
    block += HeaderLine("Accept-Language", "zh-cn");
    block += HeaderLine("Content-Type", kFormContentType);
    // Only one cookie source is used per request: an explicit Cookie line bypasses the store both
    // here (no attach) and after the exchange.
    if (!request.cookie.empty())
        block += HeaderLine("Cookie", request.cookie);
    else
        CookieStore::instance().attach(easy);
    transfer.setHeaderLines(block, {"Expect"});
    UseMethod(easy, method, request.body);

    // Connecting (name resolution included) within one phase time-out; sending and receiving
    // may stall for no longer than one each; the whole exchange within the sum of the phases.
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, milliseconds);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // A transfer averaging under 1 byte per second for the phase time in whole seconds is aborted;
    // with 15000 ms, that is a 15-second stall.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, std::max(1L, milliseconds / 1000));
    // Example: 15 seconds per phase gives a 60000 ms cap on the whole exchange.
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 4 * milliseconds);

    CURLcode code = transfer.perform();
    // The store is told even when the exchange then failed, since cookie headers may have arrived
    // before the error.
    if (request.cookie.empty() && transfer.cookiesArrived())
        CookieStore::instance().receivedCookies();
    if (code != CURLE_OK)
        return {};
    if (cookiesOut != nullptr) {
        std::string cookies = CollectCookiePairs(transfer.headerBlock());
        if (!cookies.empty()) {
            // Example: an existing "a=1" plus "b=2" gives "a=1; b=2".
            if (!cookiesOut->empty())
                *cookiesOut += "; ";
            *cookiesOut += cookies;
        }
    }
    return transfer.takeBody();
}

std::string XmlHttpFetch(const std::string& url, int timeoutSeconds) {
    XmlHttpRequest request;
    request.url = url;
    request.timeoutSeconds = timeoutSeconds;
    // No cookies are collected through this overload.
    return XmlHttpFetch(request);
}

} // namespace net
