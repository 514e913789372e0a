/*
 * Encodes the loader's messages as length-prefixed fields: each field is its decimal length, a
 * newline and its bytes, and a frame is one such field whose body holds the wire version followed
 * by the message's fields. A cookie is eight fields nested as one field, and a list of cookie
 * changes is a field list of such cookies, a removal being the cookie with an expiry of 1.
 * Decoding returns nothing on any malformed part, and TakeFrame also tells the reader when the
 * stream can no longer be read.
 */
#include "gui/browser/PageLoaderWire.h"

#include "gui/browser/CookieIdentity.h"

#include <charconv>
#include <ctime>

namespace gui::page_loader {
namespace {

// For example "ab" becomes "2\nab" and an empty field "0\n".
void AppendField(std::string& out, std::string_view field) {
    out.append(std::to_string(field.size())).append(1, '\n').append(field);
}

// Reads "<digits>\n" at `at`; nothing when it is not there (yet), `broken` when it cannot be.
std::optional<std::size_t> ReadLength(std::string_view text, std::size_t& at, bool& broken) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) {
        // No newline yet: more than 20 characters without one cannot be a length, so the stream is
        // broken rather than still arriving.
        broken = text.size() - at > 20;
        return std::nullopt;
    }
    std::size_t length = 0;
    const char* first = text.data() + at;
    const char* last = text.data() + end;
    const auto [stop, error] = std::from_chars(first, last, length);
    // No digits, a non-digit, an overflow or a length above kLongestMessage make the stream
    // unreadable.
    if (first == last || error != std::errc() || stop != last || length > kLongestMessage) {
        broken = true;
        return std::nullopt;
    }
    at = end + 1;
    return length;
}

std::string EncodeCookie(const net::StoredCookie& cookie) {
    return EncodeFields({cookie.domain, cookie.includeSubdomains ? "1" : "0", cookie.path,
                         cookie.secure ? "1" : "0", cookie.httpOnly ? "1" : "0",
                         std::to_string(cookie.expires), cookie.name, cookie.value});
}

std::optional<net::StoredCookie> DecodeCookie(std::string_view encoded) {
    const std::optional<Fields> fields = DecodeFields(encoded);
    if (!fields || fields->size() != 8)
        return std::nullopt;
    const Fields& f = *fields;
    net::StoredCookie cookie;
    cookie.domain = f[0];
    cookie.includeSubdomains = f[1] == "1";
    cookie.path = f[2];
    cookie.secure = f[3] == "1";
    cookie.httpOnly = f[4] == "1";
    // The expiry must be a whole number with nothing after it, or the cookie is refused.
    const auto [stop, error] =
        std::from_chars(f[5].data(), f[5].data() + f[5].size(), cookie.expires);
    if (error != std::errc() || stop != f[5].data() + f[5].size())
        return std::nullopt;
    cookie.name = f[6];
    cookie.value = f[7];
    return cookie;
}

} // namespace

std::string EncodeFields(const Fields& fields) {
    std::string out;
    for (const std::string& field : fields)
        AppendField(out, field);
    return out;
}

std::optional<Fields> DecodeFields(std::string_view encoded) {
    Fields fields;
    std::size_t at = 0;
    // Empty input gives an empty list; a field whose length line or bytes are cut short makes the
    // whole decoding fail, for example "3\nab".
    while (at < encoded.size()) {
        bool broken = false;
        const std::optional<std::size_t> length = ReadLength(encoded, at, broken);
        if (!length || encoded.size() - at < *length)
            return std::nullopt;
        fields.emplace_back(encoded.substr(at, *length));
        at += *length;
    }
    return fields;
}

// The outer length lets the reader know how many bytes to wait for before decoding any field.
std::string Frame(const Fields& fields) {
    std::string body;
    AppendField(body, kWireVersion);
    body.append(EncodeFields(fields));
    std::string out;
    AppendField(out, body);
    return out;
}

// Takes at most one frame per call; an incomplete frame leaves the buffer as it was, while a
// complete one is erased from it even when its body turns out broken.
std::optional<Fields> TakeFrame(std::string& buffer, bool& broken) {
    std::size_t at = 0;
    const std::optional<std::size_t> length = ReadLength(buffer, at, broken);
    if (!length || buffer.size() - at < *length)
        return std::nullopt;
    std::optional<Fields> fields = DecodeFields(std::string_view(buffer).substr(at, *length));
    buffer.erase(0, at + *length);
    if (!fields || fields->empty() || fields->front() != kWireVersion) {
        broken = true;
        return std::nullopt;
    }
    fields->erase(fields->begin());
    return fields;
}

CookieMap ByKey(const std::vector<net::StoredCookie>& cookies) {
    CookieMap map;
    // Cookies of the same key: the later in the list wins.
    for (const net::StoredCookie& cookie : cookies)
        map[CookieKey(cookie)] = cookie;
    return map;
}

std::string EncodeCookieChanges(const CookieMap& before, const CookieMap& now) {
    Fields changes;
    for (const auto& [key, cookie] : now) {
        const auto was = before.find(key);
        // A cookie is sent when it is new or its value, expiry or flags differ; unchanged ones are
        // left out.
        if (was == before.end() || !SameCookieData(was->second, cookie))
            changes.push_back(EncodeCookie(cookie));
    }
    for (const auto& [key, cookie] : before) {
        if (now.count(key) == 0) {
            net::StoredCookie removed = cookie;
            removed.expires = 1; // an expiry in the past removes it
            changes.push_back(EncodeCookie(removed));
        }
    }
    return EncodeFields(changes);
}

std::string EncodeCookies(const CookieMap& now) {
    // Against an empty map every cookie counts as new, so this is the whole jar.
    return EncodeCookieChanges({}, now);
}

std::optional<std::vector<net::StoredCookie>> DecodeCookieChanges(std::string_view encoded) {
    const std::optional<Fields> fields = DecodeFields(encoded);
    if (!fields)
        return std::nullopt;
    std::vector<net::StoredCookie> changes;
    for (const std::string& field : *fields) {
        std::optional<net::StoredCookie> cookie = DecodeCookie(field);
        // One undecodable cookie rejects the whole list.
        if (!cookie)
            return std::nullopt;
        changes.push_back(std::move(*cookie));
    }
    return changes;
}

void MergeCookieChanges(CookieMap& map, const std::vector<net::StoredCookie>& changes) {
    const long long now = static_cast<long long>(std::time(nullptr));
    for (const net::StoredCookie& cookie : changes) {
        // An expiry of 0 never removes a cookie; any expiry up to the present, such as the removal
        // marker 1, erases its key.
        if (cookie.expires != 0 && cookie.expires <= now)
            map.erase(CookieKey(cookie));
        else
            map[CookieKey(cookie)] = cookie;
    }
}

} // namespace gui::page_loader
