#pragma once
// One POST of a form body to an http:// or https:// address on the calling thread, for the
// gateway's signed operations: redirects are not followed (the body carries a signature and may
// carry a member's token), no cookie is sent or kept.

#include <memory>
#include <string>

namespace net {

class Cancellation;
class ConnectionPool;

struct FormPostResult {
    bool answered = false; // a server answered; false after a time-out, a cancel or no connection
    long status = 0;       // the answer's HTTP status
    std::string body;
};

// Sends `body` as application/x-www-form-urlencoded; gives up after timeoutSeconds (90 when 0
// or less) or when `cancellation` is cancelled. With `connections`, over a kept connection.
FormPostResult FormPost(const std::string& url, const std::string& body, int timeoutSeconds = 0,
                        Cancellation* cancellation = nullptr,
                        const std::shared_ptr<ConnectionPool>& connections = nullptr);

} // namespace net
