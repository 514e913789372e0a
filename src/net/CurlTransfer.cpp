/*
 * Configures one easy handle and runs it either through the shared ConnectionPool or alone in a
 * private multi handle, whose loop it drives in perform(). The static callbacks receive `this` as
 * their user pointer: they collect the body, keep the header block of the last answer, note
 * Set-Cookie lines and turn the abort flag into libcurl's own abort. abort() sets that flag and
 * then wakes whichever loop is waiting, so a transfer blocked in a poll ends at once.
 */
#include "net/CurlTransfer.h"

#include "net/ConnectionPool.h"
#include "net/CurlGlobal.h"
#include "net/RequestHeaders.h"
#include "net/TrustedCertificates.h"
#include "net/UrlParts.h"
#include "text/TextOps.h"

namespace net {

CurlTransfer::CurlTransfer(std::shared_ptr<ConnectionPool> pool) : pool_(std::move(pool)) {
    EnsureCurlReady();
    // Without a pool the transfer needs its own multi handle; if either handle failed to
    // initialise, valid() is false, nothing is configured and perform() returns CURLE_FAILED_INIT.
    easy_ = curl_easy_init();
    if (pool_ == nullptr)
        multi_ = curl_multi_init();
    if (!valid())
        return;
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    // An empty proxy string turns proxies off in libcurl, including any named by the environment.
    curl_easy_setopt(easy_, CURLOPT_PROXY, "");
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlTransfer::OnBody);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlTransfer::OnHeader);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::OnProgress);
    curl_easy_setopt(easy_, CURLOPT_XFERINFODATA, this);
    // The progress callback runs only with NOPROGRESS off; it is what lets an abort end a transfer
    // that is receiving nothing.
    curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);
    // The system's certificates stay trusted through libcurl's certificate folder.
    if (const std::string certificates = TrustedCertificateFile(); !certificates.empty())
        curl_easy_setopt(easy_, CURLOPT_CAINFO, certificates.c_str());
}

CurlTransfer::~CurlTransfer() {
    if (multi_ != nullptr)
        curl_multi_cleanup(multi_);
    if (easy_ != nullptr)
        curl_easy_cleanup(easy_);
    curl_slist_free_all(headers_);
}

void CurlTransfer::setHeaderLines(std::string_view block,
                                  std::initializer_list<std::string_view> suppressed) {
    // Each call replaces the whole list; the handle is pointed at the new one below before any
    // transfer uses it.
    curl_slist_free_all(headers_);
    headers_ = nullptr;
    for (const std::string& line : HeaderLines(block))
        headers_ = curl_slist_append(headers_, line.c_str());
    for (std::string_view name : suppressed) {
        // "Name:" with nothing after the colon removes libcurl's own line of that name.
        if (!HasHeaderLine(block, name))
            headers_ = curl_slist_append(headers_, (std::string(name) + ":").c_str());
    }
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
}

void CurlTransfer::setUrl(const std::string& address) {
    curl_easy_setopt(easy_, CURLOPT_URL, address.c_str());
    hostKey_ = pageHostOf(address) + ":" + std::to_string(pagePortOf(address));
}

CURLcode CurlTransfer::perform() {
    if (!valid())
        return CURLE_FAILED_INIT;
    if (pool_ != nullptr) {
        const CURLcode result = pool_->perform(*this);
        // Once aborted, the abort code wins over whatever the pool reports, so both paths end the
        // same way.
        return aborted_.load() ? CURLE_ABORTED_BY_CALLBACK : result;
    }
    if (curl_multi_add_handle(multi_, easy_) != CURLM_OK)
        return CURLE_FAILED_INIT;
    CURLcode result = CURLE_OK;
    // Drive, then check: finished, aborted, or else wait up to a second for activity
    // (curl_multi_wakeup from abort() ends the wait early).
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi_, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        if (running == 0) {
            int queued = 0;
            CURLMsg* message = curl_multi_info_read(multi_, &queued);
            // With one easy handle in the multi, the message read is its DONE; no message counts
            // as a failed start.
            result = message != nullptr && message->msg == CURLMSG_DONE ? message->data.result
                                                                        : CURLE_FAILED_INIT;
            break;
        }
        if (aborted_.load()) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        if (curl_multi_poll(multi_, nullptr, 0, 1000, nullptr) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
    }
    // Taken out of the multi so the easy handle can be cleaned up, or run again, on its own.
    curl_multi_remove_handle(multi_, easy_);
    return aborted_.load() ? CURLE_ABORTED_BY_CALLBACK : result;
}

void CurlTransfer::abort() {
    aborted_.store(true);
    if (pool_ != nullptr)
        pool_->wake();
    else if (multi_ != nullptr)
        curl_multi_wakeup(multi_);
}

long CurlTransfer::status() const {
    long code = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

size_t CurlTransfer::OnBody(char* data, size_t size, size_t count, void* self) {
    auto* transfer = static_cast<CurlTransfer*>(self);
    // Returning less than was given makes libcurl end the transfer with a write error; the abort
    // flag then turns that into CURLE_ABORTED_BY_CALLBACK.
    if (transfer->aborted_.load())
        return 0;
    transfer->body_.append(data, size * count);
    return size * count;
}

size_t CurlTransfer::OnHeader(char* data, size_t size, size_t count, void* self) {
    auto* transfer = static_cast<CurlTransfer*>(self);
    std::string_view line(data, size * count);
    // Line endings are stripped and re-added as "\r\n" below, so the empty line that ends a block
    // is kept as "\r\n".
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    if (line.substr(0, 5) == "HTTP/") {
        // Each status line starts a new answer (redirect, 100 Continue, proxy tunnel): only
        // the block of the last one is kept.
        transfer->headerBlock_.clear();
        transfer->inHeaderBlock_ = true;
        transfer->answered_ = true;
    }
    if (!transfer->inHeaderBlock_)
        return size * count; // trailers after the body are not part of the block
    transfer->headerBlock_.append(line).append("\r\n");
    if (line.empty())
        transfer->inHeaderBlock_ = false;
    // Case-insensitive; the flag is never cleared when a later answer starts, so it also covers
    // redirects.
    if (text::ToLowerAscii(line.substr(0, 11)) == "set-cookie:")
        transfer->cookiesArrived_ = true;
    return size * count;
}

int CurlTransfer::OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // Any nonzero return aborts the transfer.
    return static_cast<CurlTransfer*>(self)->aborted_.load() ? 1 : 0;
}

} // namespace net
