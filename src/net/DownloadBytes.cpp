// The plain GET of a picture on the calling thread.

#include "net/Cancellation.h"
#include "net/CookieStore.h"
#include "net/CurlTransfer.h"
#include "net/DownloadBatch.h"
#include "net/Fetch.h"
#include "net/PictureDownload.h"
#include "net/RequestHeaders.h"
#include "net/TransferSetup.h"
#include "net/UrlParts.h"

namespace net {

void SetUpPictureDownload(CurlTransfer& transfer, const std::string& url, int timeoutSeconds) {
    CURL* easy = transfer.handle();
    const long milliseconds = (timeoutSeconds > 0 ? timeoutSeconds : 60) * 1000L;
    const std::string address = escapeUnsafeBytes(url);
    transfer.setUrl(address);
    UseProtocols(easy, "http,https", true, "http,https");
    curl_easy_setopt(easy, CURLOPT_USERAGENT, std::string(kRequestAgent).c_str());
    CookieStore::instance().attach(easy);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, milliseconds);
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
}

std::string PictureDownloadBytes(CurlTransfer& transfer, CURLcode code) {
    if (transfer.cookiesArrived())
        CookieStore::instance().receivedCookies();
    // An error page is no picture: an answer of 400 or above counts as a failure too.
    if (code != CURLE_OK || transfer.status() >= 400)
        return {};
    return transfer.takeBody();
}

std::string DownloadBytes(const std::string& url, int timeoutSeconds, Cancellation* cancellation,
                          const std::shared_ptr<ConnectionPool>& connections) {
    if (connections != nullptr) {
        DownloadBatch batch(connections, timeoutSeconds, cancellation);
        batch.start(0, url);
        return batch.next().bytes;
    }
    CurlTransfer transfer;
    if (!transfer.valid())
        return {};
    const Cancellation::Registration registration =
        OnCancel(cancellation, [&transfer] { transfer.abort(); });
    SetUpPictureDownload(transfer, url, timeoutSeconds);
    const CURLcode code = transfer.perform();
    return PictureDownloadBytes(transfer, code);
}

} // namespace net
