#pragma once
// How the browser side tells cookies apart and compares them, for the cookie bridge and the
// page loader's messages alike.

#include "net/CookieStore.h"

#include <string>

namespace gui {

// The cookie's domain (with a dot for one that covers subdomains), path and name.
inline std::string CookieKey(const net::StoredCookie& cookie) {
    return (cookie.includeSubdomains ? "." : "") + cookie.domain + '\t' + cookie.path + '\t' +
           cookie.name;
}

// Two cookies of one key that say the same.
inline bool SameCookieData(const net::StoredCookie& a, const net::StoredCookie& b) {
    return a.value == b.value && a.expires == b.expires && a.secure == b.secure &&
           a.httpOnly == b.httpOnly;
}

} // namespace gui
