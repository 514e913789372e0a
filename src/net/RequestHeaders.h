#pragma once
// The browser-like request header lines the two request workers send: their agent strings,
// their default Accept lists and the rules by which each completes a caller's header block.
//
// A header block is a run of lines, each ending in "\r\n". Every test for a caller's line is
// a search that ignores ASCII letter case.

#include <string>
#include <string_view>
#include <vector>

namespace net {

inline constexpr std::string_view kRequestAgent =
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
inline constexpr std::string_view kPageAgent =
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 2.0.50727; .NET CLR "
    "3.0.04506.648; .NET CLR 3.5.21022)";
inline constexpr std::string_view kRequestAccept =
    "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
    "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*";
inline constexpr std::string_view kPageAccept =
    "image/gif, image/bmp, image/x-xbitmap, image/jpeg, image/pjpeg, "
    "application/x-shockwave-flash, application/vnd.ms-excel, application/vnd.ms-powerpoint, "
    "application/msword, */*";
inline constexpr std::string_view kFormContentType = "application/x-www-form-urlencoded";

// RequestWorker: appends, in this order, a default "Accept: " line, "Referer: " + url and
// "Accept-Language: zh-cn" for each of these texts the caller's block lacks.
std::string CompleteRequestHeaders(std::string_view extraHeaders, std::string_view url);

// PageRequestWorker: the same three lines, tested by the bare names "Accept", "Referer" and
// "Accept-Language" (so a caller's "Accept-Language" line also keeps the default Accept out).
std::string CompletePageHeaders(std::string_view extraHeaders, std::string_view url);

// PageRequestWorker's agent: the trimmed value of the caller's "User-Agent:" line, else
// kPageAgent.
std::string PageAgentOf(std::string_view extraHeaders);

// "Name: value\r\n", with any CR or LF left out of the value, so that an address or a cookie
// can never start a header line of its own.
std::string HeaderLine(std::string_view name, std::string_view value);

// `value` without CR and LF.
std::string SingleLine(std::string_view value);

// The block for a POST with a body: a form Content-Type unless the block contains `typeTest`,
// and no Content-Length line of the caller's. The transfer itself states the body's real
// length, once, and leaves it out when a redirect turns the POST into a GET.
std::string WithBodyLines(std::string_view block, std::string_view typeTest);

// True when `block` contains `text`, ASCII letter case ignored.
bool HeaderBlockHas(std::string_view block, std::string_view text);

// The block without its lines named `name` (letter case ignored).
std::string WithoutHeaderLines(std::string_view block, std::string_view name);

// True when some line of `block` is named exactly `name` (letter case ignored).
bool HasHeaderLine(std::string_view block, std::string_view name);

// The non-empty lines of a block, without their "\r\n".
std::vector<std::string> HeaderLines(std::string_view block);

} // namespace net
