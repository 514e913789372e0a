#pragma once
// XmlHttpFetch with every field: one synchronous request on the calling thread, with the header
// lines of a scriptable HTTP request object ("Referrer", Accept, Accept-Language, Content-Type,
// Cookie, in this order) and its per-phase time-outs. http://, https:// and file:// addresses.

#include <chrono>
#include <string>

namespace net {

struct XmlHttpRequest {
    std::string url;
    std::string method;    // empty: "GET"
    std::string body;      // sent as it is
    std::string cookie;    // a "Cookie" line when given; otherwise the cookie store is used
    std::string proxy;     // "host:port" of an HTTP proxy; empty: direct
    std::string proxyUser; // proxy credentials, used when a proxy user is given
    std::string proxyPassword;
    std::string referrer; // empty: the url
    // Each phase (connecting, sending, waiting for and receiving the answer) may take this
    // long without progress; 0 or less means 15 seconds. The whole exchange ends after at most
    // four times this, the sum of the phases, even when a server drips its answer.
    int timeoutSeconds = 0;
};

// The time-out of each phase: timeoutSeconds, or 15 seconds when it is 0 or less.
std::chrono::milliseconds XmlHttpPhaseTimeout(int timeoutSeconds);

// The answer's body; empty bytes when the request failed or timed out. When cookiesOut is
// given, the cookies the answer sets ("name=value" pairs with attributes, joined by "; ") are
// appended to it, after "; " when it is not empty.
std::string XmlHttpFetch(const XmlHttpRequest& request, std::string* cookiesOut = nullptr);

} // namespace net
