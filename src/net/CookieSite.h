#pragma once
// Which cookies a page may hand over: those of its own site (the host's registrable domain)
// and of that site's subdomains. A page process that sent the cookies of any other host could
// otherwise plant them for every later request of the program.

#include <string>
#include <string_view>

namespace net {

// The registrable domain of `host`: its last two labels, or three under a country's second
// level (".com.cn", ".co.uk" and the like); an address in digits, or a one-label host, stands
// for itself. Lower-case; empty for an empty host.
std::string SiteOfHost(std::string_view host);

// True when a cookie of `cookieDomain` (with or without its leading dot) lies within the site of
// `pageAddress`: the site itself or a subdomain of it.
bool CookieWithinSite(std::string_view cookieDomain, std::string_view pageAddress);

} // namespace net
