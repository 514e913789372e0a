#pragma once
// Pure helpers that take an address apart the way each request worker reads it, and the
// address that finally goes to the transfer library.
//
// RequestWorker reads "http://host:port/path"; PageRequestWorker also knows "https://". The
// helpers never fail: a malformed address gives an empty host or an odd path, and the
// exchange built from it fails to connect.

#include <string>
#include <string_view>

namespace net {

// Host after the first "http://" (from the start when absent), up to the next "/", cut at the
// first ":", lower-cased.
std::string hostOf(std::string_view url);
// As hostOf, keeping ":port".
std::string hostPortOf(std::string_view url);
// The number after ":" in hostPortOf; 80 when there is no ":".
long long portOf(std::string_view url);
// From the first "/" at or after the host (found without regard to case) to the end, query
// included; "/" when there is none.
std::string pathOf(std::string_view url);

// Host with every "https://" and "http://" removed, up to the first "/", cut at ":",
// lower-cased.
std::string pageHostOf(std::string_view url);
// As pathOf, searching for pageHostOf.
std::string pagePathOf(std::string_view url);
// 443 for a secure address; else the number after ":" in the text between "http://" and the
// next "/"; else 80.
long long pagePortOf(std::string_view url);
// True when the address starts with "https://" (letter case ignored).
bool isSecurePageUrl(std::string_view url);
// The port of a secure address: the number after ":" in its host part, else 443.
long long securePortOf(std::string_view url);

// The address handed to the transfer library: scheme, host, port and path, with spaces,
// control characters and bytes above 0x7F in the path percent-encoded. Empty when the host is
// empty or holds anything but letters, digits, ".", "-" and "_", or when the port lies outside
// 1..65535, so that such a request never reaches any server.
std::string wireAddress(std::string_view scheme, std::string_view host, long long port,
                        std::string_view path);

// `address` with spaces, control characters and bytes above 0x7F percent-encoded.
std::string escapeUnsafeBytes(std::string_view address);

} // namespace net
