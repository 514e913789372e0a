#pragma once
// One libcurl transfer with the settings every exchange of the program shares: no signals,
// HTTP/1.1, no proxy unless one is set (the environment's proxy variables are not read), the
// whole body collected in memory and the raw header block of the final answer captured whole.
//
// abort() may be called from any thread while perform() runs: it raises a flag that the
// progress callback and the transfer loop read, and wakes the loop, so the transfer ends at
// once with CURLE_ABORTED_BY_CALLBACK.
//
// Made with a connection pool, the transfer runs in the pool (perform() waits for it there) and
// keeps the pool alive; made without, it opens its own connection and closes it at its end.

#include <curl/curl.h>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace net {

class ConnectionPool;

class CurlTransfer {
public:
    explicit CurlTransfer(std::shared_ptr<ConnectionPool> pool = nullptr);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    bool valid() const { return easy_ != nullptr && (pool_ != nullptr || multi_ != nullptr); }
    CURL* handle() const { return easy_; }

    // Sends the lines of `block` ("Name: value\r\n" each) after libcurl's own request line and
    // Host line. `suppressed` names libcurl's default lines to leave out ("Accept", "Expect",
    // "Content-Type"), unless the block has a line of that name itself.
    void setHeaderLines(std::string_view block, std::initializer_list<std::string_view> suppressed);

    // The address to fetch; its host and port also name the queue the transfer waits in when
    // it runs in a pool.
    void setUrl(const std::string& address);
    // "host:port" of the address set last (lower-case); empty before.
    const std::string& hostKey() const { return hostKey_; }

    // In a pool: judged once the whole answer is in, before its connection serves anyone else.
    // An answer the check refuses (one that may not belong to this request) costs the
    // connection: it is ended, never used again.
    void setAnswerCheck(std::function<bool(const std::string& body)> check) {
        answerCheck_ = std::move(check);
    }
    // The pool's thread: the check's verdict on the answer as it stands (true without a check).
    bool answerPasses() const { return !answerCheck_ || answerCheck_(body_); }

    CURLcode perform();
    void abort();
    bool abortRequested() const { return aborted_.load(); }

    long status() const;
    // True once a status line has arrived: the request reached a server that answered.
    bool answered() const { return answered_; }
    // True when some answer, redirects included, carried a Set-Cookie line.
    bool cookiesArrived() const { return cookiesArrived_; }
    std::string takeBody() { return std::move(body_); }
    const std::string& headerBlock() const { return headerBlock_; }

private:
    static size_t OnBody(char* data, size_t size, size_t count, void* self);
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

    const std::shared_ptr<ConnectionPool> pool_;
    CURL* easy_ = nullptr;
    CURLM* multi_ = nullptr; // without a pool only
    curl_slist* headers_ = nullptr;
    std::atomic<bool> aborted_{false};
    std::string body_;
    std::string headerBlock_;
    std::string hostKey_;
    std::function<bool(const std::string&)> answerCheck_;
    bool inHeaderBlock_ = false;
    bool answered_ = false;
    bool cookiesArrived_ = false;
};

} // namespace net
