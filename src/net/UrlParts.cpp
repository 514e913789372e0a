#include "net/UrlParts.h"

#include "text/TextOps.h"

#include <algorithm>

namespace net {
namespace {

std::string HostPortAfter(std::string_view rest) {
    // Host and port run up to the first "/", lower-cased; with no "/" the rest is taken whole.
    return text::ToLowerAscii(rest.substr(0, rest.find('/')));
}

std::string CutAtColon(std::string hostPort) {
    std::size_t colon = hostPort.find(':');
    if (colon != std::string::npos)
        hostPort.resize(colon);
    return hostPort;
}

std::string PathAfterHost(std::string_view url, std::string_view host) {
    std::size_t at = text::FindNoCase(url, host);
    if (at == std::string_view::npos)
        at = 0;
    std::size_t slash = url.find('/', at);
    return slash == std::string_view::npos ? std::string("/") : std::string(url.substr(slash));
}

long long PortAfterColon(std::string_view hostPort, long long fallback) {
    std::size_t colon = hostPort.find(':');
    return colon == std::string_view::npos ? fallback
                                           : text::ReadNumber(hostPort.substr(colon + 1));
}

std::string_view AfterHttp(std::string_view url) {
    std::size_t scheme = url.find("http://");
    // The match may be anywhere in the url and is case-sensitive; without it the url is used as it
    // stands.
    return scheme == std::string_view::npos ? url : url.substr(scheme + 7);
}

bool NeedsEscape(unsigned char byte) {
    return byte <= 0x20 || byte >= 0x7F;
}

// Letters, digits, "." "-" "_": anything else ("@", spaces, "\\") would let the transfer
// library read the host differently from the helpers above.
bool IsPlainHost(std::string_view host) {
    for (char c : host) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '-' || c == '_';
        if (!ok)
            return false;
    }
    return !host.empty();
}

} // namespace

std::string hostOf(std::string_view url) {
    return CutAtColon(HostPortAfter(AfterHttp(url)));
}

std::string hostPortOf(std::string_view url) {
    return HostPortAfter(AfterHttp(url));
}

long long portOf(std::string_view url) {
    return PortAfterColon(hostPortOf(url), 80);
}

std::string pathOf(std::string_view url) {
    return PathAfterHost(url, hostOf(url));
}

std::string pageHostOf(std::string_view url) {
    std::string bare = text::ReplaceAll(url, "https://", "");
    bare = text::ReplaceAll(bare, "http://", "");
    return CutAtColon(HostPortAfter(bare));
}

std::string pagePathOf(std::string_view url) {
    return PathAfterHost(url, pageHostOf(url));
}

long long pagePortOf(std::string_view url) {
    if (isSecurePageUrl(url))
        return 443;
    if (url.substr(0, 7) != "http://")
        return 80;
    std::string_view rest = url.substr(7);
    return PortAfterColon(rest.substr(0, rest.find('/')), 80);
}

bool isSecurePageUrl(std::string_view url) {
    return text::ToLowerAscii(url.substr(0, 8)) == "https://";
}

std::string wireAddress(std::string_view scheme, std::string_view host, long long port,
                        std::string_view path) {
    if (!IsPlainHost(host) || port < 1 || port > 65535)
        return {};
    std::string address;
    address.append(scheme).append("://").append(host).append(":").append(std::to_string(port));
    return address + escapeUnsafeBytes(path);
}

std::string escapeUnsafeBytes(std::string_view address) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(address.size());
    for (char c : address) {
        auto byte = static_cast<unsigned char>(c);
        // Bytes up to 0x20 and from 0x7F up are escaped; "%" is not, so escapes already in the
        // path pass through unchanged.
        if (NeedsEscape(byte)) {
            escaped += '%';
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 0x0F];
        } else {
            escaped += c;
        }
    }
    return escaped;
}

long long securePortOf(std::string_view url) {
    std::string_view rest = url.substr(std::min<std::size_t>(url.size(), 8)); // after https://
    rest = rest.substr(0, rest.find_first_of("/?#"));
    const std::size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos || colon + 1 == rest.size())
        return 443;
    long long port = 0;
    for (char c : rest.substr(colon + 1)) {
        // Testing before each multiply bounds the value: it never exceeds 655359 before a refusal.
        if (c < '0' || c > '9' || port > 65535)
            return 0; // no such port: the exchange finds no server
        port = port * 10 + (c - '0');
    }
    return port > 65535 ? 0 : port;
}

} // namespace net
