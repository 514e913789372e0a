#pragma once
// Settings the request workers, the XMLHTTP fetch and the picture download put on a transfer
// in the same way.

#include <curl/curl.h>

#include <string>
#include <string_view>

namespace net {

inline constexpr long kMaxRedirects = 20;

// An HTTP proxy ("host:port", spaces removed); blank means direct.
void UseHttpProxy(CURL* easy, std::string_view proxy);

// Which protocols the address may use and which ones redirects may lead to ("http,https").
// Redirects are followed only when `follow` is set.
void UseProtocols(CURL* easy, const char* protocols, bool follow, const char* redirectProtocols);

// GET, or any other method with `body` sent as it is (the body must outlive the transfer).
void UseMethod(CURL* easy, std::string_view method, const std::string& body);

// `text` with every space removed.
std::string WithoutSpaces(std::string_view text);

// `text` with ASCII letters upper-cased.
std::string UpperAscii(std::string_view text);

} // namespace net
