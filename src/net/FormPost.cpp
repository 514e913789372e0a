/*
 * Sends one form POST on the calling thread, optionally over a pooled connection, and a cancel
 * aborts it. The result is filled only when perform succeeded and the transfer was answered;
 * otherwise it stays unanswered with status 0 and an empty body.
 */
#include "net/FormPost.h"

#include "net/Cancellation.h"
#include "net/CurlTransfer.h"
#include "net/RequestHeaders.h"
#include "net/TransferSetup.h"

namespace net {

FormPostResult FormPost(const std::string& url, const std::string& body, int timeoutSeconds,
                        Cancellation* cancellation,
                        const std::shared_ptr<ConnectionPool>& connections) {
    FormPostResult result;
    CurlTransfer transfer(connections);
    if (!transfer.valid())
        return result;
    // Declared after `transfer`, the registration is destroyed first, so a cancel never reaches a
    // destroyed transfer.
    const Cancellation::Registration registration =
        OnCancel(cancellation, [&transfer] { transfer.abort(); });
    CURL* easy = transfer.handle();
    // Zero or negative means 90 seconds, so 0 gives 90000 ms.
    const long milliseconds = (timeoutSeconds > 0 ? timeoutSeconds : 90) * 1000L;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    UseProtocols(easy, "http,https", false, "http,https");
    curl_easy_setopt(easy, CURLOPT_USERAGENT, std::string(kRequestAgent).c_str());
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, milliseconds);
    transfer.setHeaderLines("Content-Type: application/x-www-form-urlencoded\r\n",
                            {"Accept", "Expect"});
    UseMethod(easy, "POST", body);
    const CURLcode code = transfer.perform();
    // A CURLE_OK without an answer still counts as unanswered.
    if (code != CURLE_OK || !transfer.answered())
        return result;
    result.answered = true;
    result.status = transfer.status();
    result.body = transfer.takeBody();
    return result;
}

} // namespace net
