/*
 * Builds and edits the raw request header blocks the workers hand to the transfer: completing a
 * caller's block with default lines, choosing the page agent, and splitting a block into lines so
 * that lines can be dropped by name. Completion tests are substring searches, while
 * WithoutHeaderLines and HasHeaderLine compare whole trimmed names, so the two can judge the same
 * block differently.
 */
#include "net/RequestHeaders.h"

#include "text/TextOps.h"

namespace net {
namespace {

// A line without a colon gets an empty name, so it never matches a real name and
// WithoutHeaderLines keeps it.
std::string_view NameOf(std::string_view line) {
    std::size_t colon = line.find(':');
    return colon == std::string_view::npos ? std::string_view() : line.substr(0, colon);
}

} // namespace

std::string SingleLine(std::string_view value) {
    std::string line;
    line.reserve(value.size());
    for (char c : value) {
        if (c != '\r' && c != '\n')
            line += c;
    }
    return line;
}

std::string HeaderLine(std::string_view name, std::string_view value) {
    std::string line(name);
    line.append(": ").append(SingleLine(value)).append("\r\n");
    return line;
}

std::string WithBodyLines(std::string_view block, std::string_view typeTest) {
    // Content-Length goes first, so a caller's length line is dropped even when the block already
    // has a Content-Type.
    std::string described = WithoutHeaderLines(block, "Content-Length");
    if (!HeaderBlockHas(described, typeTest))
        described += HeaderLine("Content-Type", kFormContentType);
    return described;
}

bool HeaderBlockHas(std::string_view block, std::string_view text) {
    return text::FindNoCase(block, text) != std::string_view::npos;
}

std::string CompleteRequestHeaders(std::string_view extraHeaders, std::string_view url) {
    std::string block(extraHeaders);
    // Tested against extraHeaders only; the trailing space keeps "Accept-Language: " from counting
    // as an Accept line, unlike in CompletePageHeaders.
    if (!HeaderBlockHas(extraHeaders, "Accept: "))
        block += HeaderLine("Accept", kRequestAccept);
    if (!HeaderBlockHas(extraHeaders, "Referer: "))
        block += HeaderLine("Referer", url);
    if (!HeaderBlockHas(extraHeaders, "Accept-Language: "))
        block += HeaderLine("Accept-Language", "zh-cn");
    return block;
}

std::string CompletePageHeaders(std::string_view extraHeaders, std::string_view url) {
    std::string block(extraHeaders);
    if (!HeaderBlockHas(extraHeaders, "Accept"))
        block += HeaderLine("Accept", kPageAccept);
    if (!HeaderBlockHas(extraHeaders, "Referer"))
        block += HeaderLine("Referer", url);
    if (!HeaderBlockHas(extraHeaders, "Accept-Language"))
        block += HeaderLine("Accept-Language", "zh-cn");
    return block;
}

std::string PageAgentOf(std::string_view extraHeaders) {
    std::size_t at = text::FindNoCase(extraHeaders, "User-Agent:");
    if (at == std::string_view::npos)
        return std::string(kPageAgent);
    // 11 is the length of "User-Agent:"; the value runs to the first CRLF or the end of the block,
    // so "user-agent:  X\r\n" gives "X".
    std::string_view rest = extraHeaders.substr(at + 11);
    return text::TrimSpaces(rest.substr(0, rest.find("\r\n")));
}

std::vector<std::string> HeaderLines(std::string_view block) {
    std::vector<std::string> lines;
    // A last piece without CRLF is still kept as a line; the empty piece between two CRLF pairs is
    // skipped.
    while (!block.empty()) {
        std::size_t end = block.find("\r\n");
        std::string_view line = block.substr(0, end);
        if (!line.empty())
            lines.emplace_back(line);
        if (end == std::string_view::npos)
            break;
        block.remove_prefix(end + 2);
    }
    return lines;
}

bool HasHeaderLine(std::string_view block, std::string_view name) {
    for (const std::string& line : HeaderLines(block)) {
        // Both names are lower-cased and the line's name is trimmed, so "content-length : 5"
        // counts as a Content-Length line.
        if (text::ToLowerAscii(text::TrimSpaces(NameOf(line))) == text::ToLowerAscii(name))
            return true;
    }
    return false;
}

std::string WithoutHeaderLines(std::string_view block, std::string_view name) {
    std::string kept;
    for (const std::string& line : HeaderLines(block)) {
        if (text::ToLowerAscii(text::TrimSpaces(NameOf(line))) != text::ToLowerAscii(name))
            kept.append(line).append("\r\n");
    }
    return kept;
}

} // namespace net
