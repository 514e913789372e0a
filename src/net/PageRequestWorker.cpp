#include "net/RequestWorker.h"

#include "net/CookieStore.h"
#include "net/CurlTransfer.h"
#include "net/ExchangeFile.h"
#include "net/RequestHeaders.h"
#include "net/SetCookieLines.h"
#include "net/TransferSetup.h"
#include "net/UrlParts.h"
#include "text/TextOps.h"

namespace net {

void PageRequestWorker(ExchangeFile& file) {
    const FetchRequest& request = file.request();
    CurlTransfer transfer;
    if (!transfer.valid()) {
        file.finish({});
        return;
    }
    CURL* easy = transfer.handle();

    const bool secure = isSecurePageUrl(request.url);
    const std::string host = pageHostOf(request.url);
    const std::string address = wireAddress(secure ? "https" : "http", host,
                                            pagePortOf(request.url), pagePathOf(request.url));
    const std::string method = UpperAscii(request.method);
    const bool isGet = method.empty() || method == "GET";
    const bool isPost = method == "POST";
    const bool hasCookie = !text::TrimSpaces(request.cookie).empty();
    // Over plain http a caller's own cookie goes out alone; a secure request always uses the
    // store and always follows redirects.
    const bool useStore = secure || !hasCookie;
    const bool follow = secure || request.followRedirects;
    // A POST without a body carries no cookie line.
    const bool sendsCookie = isGet || !request.body.empty();

    std::string block = CompletePageHeaders(request.extraHeaders, request.url);
    // The transfer states the length of what it sends; a caller's own Content-Length line,
    // wrong or not, never goes out.
    block = WithoutHeaderLines(block, "Content-Length");
    if (isPost && !request.body.empty())
        block = WithBodyLines(block, "Content-Type");
    if (hasCookie && !useStore && sendsCookie)
        block += HeaderLine("Cookie", request.cookie);

    if (!file.publish(transfer))
        return;
    if (address.empty() || !(isGet || isPost)) {
        file.finish({});
        return;
    }

    curl_easy_setopt(easy, CURLOPT_URL, address.c_str());
    // http may be redirected to https; https is never redirected back to plain http.
    UseProtocols(easy, "http,https", follow, secure ? "https" : "http,https");
    // The proxy serves http addresses only, as an "http=" proxy list does.
    if (!secure)
        UseHttpProxy(easy, request.proxy);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, PageAgentOf(request.extraHeaders).c_str());
    if (useStore) {
        CookieStore::instance().attach(easy);
        if (hasCookie && sendsCookie)
            curl_easy_setopt(easy, CURLOPT_COOKIE, SingleLine(request.cookie).c_str());
    }
    transfer.setHeaderLines(block, {"Accept", "Expect", "Content-Type"});
    // Both branches are the same lvalue type, so POSTFIELDS points into the request itself.
    static const std::string kNoBody;
    UseMethod(easy, isPost ? "POST" : "GET", isPost ? request.body : kNoBody);

    CURLcode code = transfer.perform();
    if (useStore && transfer.cookiesArrived())
        CookieStore::instance().receivedCookies();
    if (code != CURLE_OK) {
        file.finish({});
        return;
    }

    const std::string& headerBlock = transfer.headerBlock();
    FileCookies(PageCookieFilings(headerBlock), host);
    FetchResult result;
    result.headers = headerBlock;
    result.cookies = CollectPageCookies(headerBlock);
    result.body = transfer.takeBody();
    file.finish(std::move(result));
}

} // namespace net
