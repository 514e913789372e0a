/*
 * Parses Set-Cookie lines of a response header block in two styles: the request helpers match
 * "Set-Cookie" in exact case, the page helpers match "Set-Cookie: " in any case. Both split the
 * block with HeaderLines and read each line from a fixed 12-character offset, the length of
 * "Set-Cookie: "; FileCookies hands the resulting pairs to the shared cookie store.
 */
#include "net/SetCookieLines.h"

#include "net/CookieStore.h"
#include "net/RequestHeaders.h"
#include "text/TextOps.h"

namespace net {
namespace {

// The value between the first "=" and the next ";" after it; empty when either is missing.
std::string_view ValueOf(std::string_view line) {
    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return {};
    std::size_t semicolon = line.find(';', equals + 1);
    if (semicolon == std::string_view::npos)
        return {};
    // Example: "Set-Cookie: a=1; path=/" gives "1".
    return line.substr(equals + 1, semicolon - equals - 1);
}

// The line's text after "Set-Cookie:" up to the next ";", trimmed; empty without either.
std::string PairOf(std::string_view line) {
    std::size_t start = line.find("Set-Cookie:");
    if (start == std::string_view::npos)
        return {};
    // 11 skips "Set-Cookie:" itself; "Set-Cookie: a=1; path=/" gives "a=1".
    std::string_view rest = line.substr(start + 11);
    std::size_t semicolon = rest.find(';');
    if (semicolon == std::string_view::npos)
        return {};
    return text::TrimSpaces(rest.substr(0, semicolon));
}

CookieFiling FilingOf(std::string_view line) {
    // Example: "Set-Cookie: sid=x; path=/" gives name "sid" and data "x; path=/"; a line of 12
    // characters or fewer gives an empty name.
    std::string_view rest = line.size() > 12 ? line.substr(12) : std::string_view();
    std::size_t equals = rest.find('=');
    if (equals == std::string_view::npos)
        return {std::string(rest), {}};
    return {std::string(rest.substr(0, equals)), std::string(rest.substr(equals + 1))};
}

bool ContainsExact(std::string_view line, std::string_view text) {
    return line.find(text) != std::string_view::npos;
}

} // namespace

std::string CollectCookiePairs(std::string_view headerBlock) {
    std::string list;
    // The block test needs the colon while the line test below does not.
    if (!ContainsExact(headerBlock, "Set-Cookie:"))
        return list;
    for (const std::string& line : HeaderLines(headerBlock)) {
        if (!ContainsExact(line, "Set-Cookie") || ValueOf(line).empty())
            continue;
        if (!list.empty())
            list += "; ";
        list += PairOf(line);
    }
    return list;
}

std::string CollectPageCookies(std::string_view headerBlock) {
    std::string list;
    if (!HeaderBlockHas(headerBlock, "Set-Cookie: "))
        return list;
    for (const std::string& line : HeaderLines(headerBlock)) {
        if (!HeaderBlockHas(line, "Set-Cookie: "))
            continue;
        std::string_view rest = line.size() > 12 ? std::string_view(line).substr(12) : "";
        std::size_t semicolon = rest.find(';');
        if (semicolon != std::string_view::npos)
            list.append(rest.substr(0, semicolon));
        // The ";" is appended even when the line had none, so such a line adds a bare ";".
        list += ';';
    }
    return list;
}

std::vector<CookieFiling> RequestCookieFilings(std::string_view headerBlock) {
    std::vector<CookieFiling> filings;
    if (!ContainsExact(headerBlock, "Set-Cookie:"))
        return filings;
    for (const std::string& line : HeaderLines(headerBlock)) {
        // No value test here, unlike CollectCookiePairs, so a cookie without attributes is still
        // filed.
        if (ContainsExact(line, "Set-Cookie"))
            filings.push_back(FilingOf(line));
    }
    return filings;
}

std::vector<CookieFiling> PageCookieFilings(std::string_view headerBlock) {
    std::vector<CookieFiling> filings;
    if (!HeaderBlockHas(headerBlock, "Set-Cookie: "))
        return filings;
    for (const std::string& line : HeaderLines(headerBlock)) {
        if (HeaderBlockHas(line, "Set-Cookie: "))
            filings.push_back(FilingOf(line));
    }
    return filings;
}

void FileCookies(const std::vector<CookieFiling>& filings, const std::string& host) {
    for (const CookieFiling& filing : filings)
        CookieStore::instance().setCookie("http://" + host, filing.first, filing.second);
}

} // namespace net
