/*
 * Reduces a host to its site by counting labels from the end. It then matches a cookie domain
 * against the site of a page's host, either by equality or by a suffix that starts after a dot.
 * Numeric addresses skip both the label count and the suffix test.
 */
#include "net/CookieSite.h"

#include "net/UrlParts.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

namespace net {
namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Only digits, dots and colons pass, so a dotted-quad address counts but an IPv6 text with a hex
// letter does not.
bool IsNumericAddress(std::string_view host) {
    return !host.empty() && std::all_of(host.begin(), host.end(), [](unsigned char c) {
        return std::isdigit(c) || c == '.' || c == ':';
    });
}

// The second-level labels under which a country's domains are registered.
bool IsSecondLevelUnderCountry(std::string_view label, std::string_view top) {
    static constexpr std::array<std::string_view, 9> kLabels = {"com", "net", "org", "gov", "edu",
                                                                "co",  "ac",  "or",  "ne"};
    // Applies only when the top label has two characters: "co" under "uk" qualifies, "co" under
    // "info" does not.
    return top.size() == 2 && std::find(kLabels.begin(), kLabels.end(), label) != kLabels.end();
}

} // namespace

std::string SiteOfHost(std::string_view hostText) {
    std::string host = Lower(hostText);
    // Trailing dots are stripped, so "example.com." gives the same site as "example.com".
    while (!host.empty() && host.back() == '.')
        host.pop_back();
    if (IsNumericAddress(host))
        return host;
    // The starts of the last three labels, from the last.
    std::vector<std::size_t> starts;
    // For "a.shop.co.uk" the loop finds starts 10, 7 and 2, so top is "uk" and second is "co", and
    // the site is "shop.co.uk".
    for (std::size_t end = host.size(); starts.size() < 3;) {
        const std::size_t dot = end == 0 ? std::string::npos : host.rfind('.', end - 1);
        starts.push_back(dot == std::string::npos ? 0 : dot + 1);
        if (dot == std::string::npos || dot == 0)
            break;
        end = dot;
    }
    // A one-label host such as "localhost" stands for itself.
    if (starts.size() < 2)
        return host;
    const std::string_view top = std::string_view(host).substr(starts[0]);
    const std::string_view second =
        std::string_view(host).substr(starts[1], starts[0] - 1 - starts[1]);
    if (starts.size() == 3 && IsSecondLevelUnderCountry(second, top))
        return host.substr(starts[2]);
    return host.substr(starts[1]);
}

bool CookieWithinSite(std::string_view cookieDomain, std::string_view pageAddress) {
    const std::string site = SiteOfHost(pageHostOf(pageAddress));
    std::string domain = Lower(cookieDomain);
    if (!domain.empty() && domain.front() == '.')
        domain.erase(0, 1);
    // An empty page host gives an empty site, and then no cookie passes.
    if (site.empty() || domain.empty())
        return false;
    // A dot must precede the suffix: "shop.example.com" lies within "example.com", but
    // "badexample.com" does not.
    if (domain == site)
        return true;
    // An address in digits has no subdomains.
    return !IsNumericAddress(site) && domain.size() > site.size() &&
           domain.compare(domain.size() - site.size(), site.size(), site) == 0 &&
           domain[domain.size() - site.size() - 1] == '.';
}

} // namespace net
