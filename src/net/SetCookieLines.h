#pragma once
// Reading the Set-Cookie lines of a raw response header block: the two cookie-list formats the
// callers get back, and the name / data pairs that are filed in the cookie store.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace net {

// RequestWorker and XmlHttpFetch format: the "name=value" pairs joined by "; ". A line counts
// when it contains "Set-Cookie" (exact case) and has a non-empty value between its first "="
// and a ";" after it; a cookie without attributes (no ";") is therefore left out. Empty when the
// block has no "Set-Cookie:".
std::string CollectCookiePairs(std::string_view headerBlock);

// PageRequestWorker format: for every line containing "Set-Cookie: " (any case), the text of
// the line after its first 12 characters up to the first ";" (empty when there is none),
// followed by ";". Pairs are not separated further: "a=1;b=2;".
std::string CollectPageCookies(std::string_view headerBlock);

using CookieFiling = std::pair<std::string, std::string>; // name, data (attributes included)

// What RequestWorker files: every line containing "Set-Cookie" (exact case), when the block
// contains "Set-Cookie:", less its first 12 characters, split at the first "=".
std::vector<CookieFiling> RequestCookieFilings(std::string_view headerBlock);

// What PageRequestWorker files: the same for lines containing "Set-Cookie: " (any case).
std::vector<CookieFiling> PageCookieFilings(std::string_view headerBlock);

// Files each name / data pair in the cookie store for "http://" + host.
void FileCookies(const std::vector<CookieFiling>& filings, const std::string& host);

} // namespace net
