/*
 * Small libcurl setters for proxy, protocols, redirects and method, plus the text helpers they
 * rely on.
 */
#include "net/TransferSetup.h"

namespace net {

void UseHttpProxy(CURL* easy, std::string_view proxy) {
    // "proxy : 8080" becomes "proxy:8080"; an all-space value means no proxy.
    std::string address = WithoutSpaces(proxy);
    if (address.empty())
        return;
    curl_easy_setopt(easy, CURLOPT_PROXY, address.c_str());
    curl_easy_setopt(easy, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
}

void UseProtocols(CURL* easy, const char* protocols, bool follow, const char* redirectProtocols) {
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
    // The redirect limit is set even when follow is off.
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, redirectProtocols);
}

void UseMethod(CURL* easy, std::string_view method, const std::string& body) {
    std::string upper = UpperAscii(method);
    if ((upper.empty() || upper == "GET") && body.empty()) {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        return;
    }
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    // The size is given explicitly, so a body with NUL bytes goes out whole; libcurl does not copy
    // POSTFIELDS, hence the lifetime rule.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data());
    // A method other than POST keeps the body but changes the request line; a blank method with a
    // body goes out as GET with a body.
    if (upper != "POST")
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, upper.empty() ? "GET" : upper.c_str());
}

std::string WithoutSpaces(std::string_view text) {
    std::string kept;
    for (char c : text) {
        if (c != ' ')
            kept += c;
    }
    return kept;
}

std::string UpperAscii(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

} // namespace net
