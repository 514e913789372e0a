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

// Sets up one GET with a timeout of timeoutSeconds, or 60 when it is zero or negative. For
// example, 30 gives 30000 ms. The address is passed through escapeUnsafeBytes and the shared
// cookie store is attached.
void SetUpPictureDownload(CurlTransfer& transfer, const std::string& url, int timeoutSeconds) {
    CURL* easy = transfer.handle();
    // The 1000L makes the product a long, the type CURLOPT_TIMEOUT_MS takes.
    const long milliseconds = (timeoutSeconds > 0 ? timeoutSeconds : 60) * 1000L;
    const std::string address = escapeUnsafeBytes(url);
    transfer.setUrl(address);
    UseProtocols(easy, "http,https", true, "http,https");
    curl_easy_setopt(easy, CURLOPT_USERAGENT, std::string(kRequestAgent).c_str());
    CookieStore::instance().attach(easy);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, milliseconds);
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
}

// Builds the answer: the failure comes from the curl code and the status from the transfer. The
// body is taken only on CURLE_OK with a status below 400, so a 404 gives failure None, status 404
// and empty bytes.
PictureAnswer PictureDownloadAnswer(CurlTransfer& transfer, CURLcode code) {
    if (transfer.cookiesArrived())
        CookieStore::instance().receivedCookies();
    PictureAnswer answer;
    answer.failure = FetchFailureOf(code);
    answer.status = transfer.status();
    // An error page is no picture: an answer of 400 or above counts as a failure too.
    if (code == CURLE_OK && answer.status < 400)
        answer.bytes = transfer.takeBody();
    return answer;
}

PictureAnswer DownloadPicture(const std::string& url, int timeoutSeconds,
                              Cancellation* cancellation,
                              const std::shared_ptr<ConnectionPool>& connections) {
    // With a pool, a DownloadBatch holding a single download started under index 0 does the work,
    // and its next() is taken as the outcome.
    if (connections != nullptr) {
        DownloadBatch batch(connections, timeoutSeconds, cancellation);
        batch.start(0, url);
        DownloadBatch::Download download = batch.next();
        return {std::move(download.bytes), download.failure, download.status};
    }
    CurlTransfer transfer;
    // A transfer that could not be set up reports BrokenOff with status 0, and nothing is sent.
    if (!transfer.valid())
        return {{}, FetchFailure::BrokenOff, 0};
    // Declared after `transfer`, the registration is destroyed before it, so a cancel from another
    // thread aborts the transfer only while it exists.
    const Cancellation::Registration registration =
        OnCancel(cancellation, [&transfer] { transfer.abort(); });
    SetUpPictureDownload(transfer, url, timeoutSeconds);
    const CURLcode code = transfer.perform();
    return PictureDownloadAnswer(transfer, code);
}

std::string DownloadBytes(const std::string& url, int timeoutSeconds, Cancellation* cancellation,
                          const std::shared_ptr<ConnectionPool>& connections) {
    // The failure and status are dropped here.
    return DownloadPicture(url, timeoutSeconds, cancellation, connections).bytes;
}

} // namespace net
