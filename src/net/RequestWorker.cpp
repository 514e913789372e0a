/*
 * Carries out one TimedFetch exchange: it reads the request from the exchange record, builds the
 * address and header block, publishes the transfer to the record before configuring it, then
 * performs it and either withdraws the exchange with a failure or finishes it with the status,
 * body and the requested headers and cookies. The process-wide cookie store is shared with other
 * transfers and is told when this one received cookies.
 */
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

void RequestWorker(ExchangeFile& file) {
    const FetchRequest& request = file.request();
    CurlTransfer transfer(request.connections);
    if (!transfer.valid())
        return;
    CURL* easy = transfer.handle();

    // https:// as browsers show the marketplace's addresses today; plain http:// otherwise.
    const bool secure = isSecurePageUrl(request.url);
    const std::string host = secure ? pageHostOf(request.url) : hostOf(request.url);
    const std::string address =
        secure ? wireAddress("https", host, securePortOf(request.url), pagePathOf(request.url))
               : wireAddress("http", host, portOf(request.url), pathOf(request.url));
    const std::string method = UpperAscii(request.method);
    const bool isGet = method.empty() || method == "GET";
    const bool isPost = method == "POST";
    const bool hasCookie = !text::TrimSpaces(request.cookie).empty();
    // A caller's own cookie goes out alone unless the store was asked for.
    const bool useStore = !hasCookie || request.storeCookies;

    std::string block = CompleteRequestHeaders(request.extraHeaders, request.url);
    if (hasCookie && !useStore)
        block += HeaderLine("Cookie", request.cookie);
    // The transfer states the length of what it sends; a caller's own Content-Length line,
    // wrong or not, never goes out.
    block = WithoutHeaderLines(block, "Content-Length");
    if (isPost && !request.body.empty())
        block = WithBodyLines(block, "Content-Type: ");

    if (!file.publish(transfer))
        return;
    if (address.empty() || !(isGet || isPost)) {
        file.withdraw();
        return;
    }

    transfer.setUrl(address);
    // A secure address may be redirected to http or https; a plain one only to http, so it never
    // moves to https.
    UseProtocols(easy, secure ? "https" : "http", true, secure ? "http,https" : "http");
    UseHttpProxy(easy, request.proxy);
    // A value made only of spaces counts as absent; any other value is sent unchanged, spaces
    // included.
    std::string user = WithoutSpaces(request.user).empty() ? std::string() : request.user;
    std::string password =
        WithoutSpaces(request.password).empty() ? std::string() : request.password;
    if (!user.empty() || !password.empty()) {
        curl_easy_setopt(easy, CURLOPT_USERNAME, user.c_str());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, password.c_str());
        // CURLAUTH_ANY lets libcurl pick whichever authentication scheme the server offers.
        curl_easy_setopt(easy, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_ANY));
    }
    // libcurl copies string options, so the temporary is enough here.
    curl_easy_setopt(easy, CURLOPT_USERAGENT, std::string(kRequestAgent).c_str());
    if (useStore) {
        CookieStore::instance().attach(easy);
        // With the store attached, the caller's cookie is sent alongside the store's cookies.
        if (hasCookie)
            curl_easy_setopt(easy, CURLOPT_COOKIE, SingleLine(request.cookie).c_str());
    }
    transfer.setHeaderLines(block, {"Accept", "Expect", "Content-Type"});
    if (request.answerCheck)
        transfer.setAnswerCheck(request.answerCheck);
    // Both branches are the same lvalue type, so POSTFIELDS points into the request itself.
    static const std::string kNoBody;
    UseMethod(easy, isPost ? "POST" : "GET", isPost ? request.body : kNoBody);

    CURLcode code = transfer.perform();
    // Checked before the result code, so cookies that arrived during a failed transfer are still
    // reported to the store.
    if (useStore && transfer.cookiesArrived())
        CookieStore::instance().receivedCookies();
    if (code != CURLE_OK) {
        file.withdraw(FetchFailureOf(code));
        return;
    }

    const std::string& headerBlock = transfer.headerBlock();
    // Filing follows storeCookies alone: a request that attached the store only because it had no
    // cookie of its own gets no Set-Cookie lines filed here.
    if (request.storeCookies)
        FileCookies(RequestCookieFilings(headerBlock), host);
    FetchResult result;
    result.status = transfer.status();
    if (request.wantHeaders)
        result.headers = headerBlock;
    if (request.wantCookies)
        result.cookies = CollectCookiePairs(headerBlock);
    result.body = transfer.takeBody();
    file.finish(std::move(result));
}

} // namespace net
