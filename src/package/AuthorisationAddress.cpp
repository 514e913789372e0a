/*
 * Builds the member's authorisation address and reads back the address the browser was sent to.
 * The query reader splits on "&" and "=", decodes "+" and %XX escapes, and ignores any fragment.
 * Address comparison lower-cases scheme and host but keeps the path exact, with an empty path
 * counting as "/". ReadAuthorisationReply trims the pasted text and accepts a bare code outright.
 * Otherwise it checks, in order, that this is the redirect address, that there is no error
 * parameter, that the state matches and that the code is not empty. Refusal messages are in GBK.
 */
#include "package/AuthorisationAddress.h"

#include "package/ProductApi.h"
#include "text/Digest.h"
#include "text/Gbk.h"

#include <random>

namespace package {

using namespace text::literals;

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Example: "a+b%2Fc" gives "a b/c"; a "%" without two hex digits after it is kept as it is.
std::string Decode(std::string_view value) {
    std::string decoded;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '+') {
            decoded += ' ';
        } else if (value[i] == '%' && i + 2 < value.size() && HexValue(value[i + 1]) >= 0 &&
                   HexValue(value[i + 2]) >= 0) {
            decoded += static_cast<char>(HexValue(value[i + 1]) * 16 + HexValue(value[i + 2]));
            i += 2;
        } else {
            decoded += value[i];
        }
    }
    return decoded;
}

// The value of `name` in the query of `address` (before any "#"), decoded; nothing when absent.
bool QueryValue(std::string_view address, std::string_view name, std::string& value) {
    // The fragment is cut first, so "#x?code=1" yields no code.
    const std::size_t fragment = address.find('#');
    address = address.substr(0, fragment);
    const std::size_t question = address.find('?');
    if (question == std::string_view::npos)
        return false;
    std::string_view query = address.substr(question + 1);
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const std::size_t equals = pair.find('=');
        // Names are decoded before comparing, so "co%64e" matches "code". The first matching pair
        // wins, and a name without "=" gives an empty value.
        if (Decode(pair.substr(0, equals)) == name) {
            value =
                equals == std::string_view::npos ? std::string() : Decode(pair.substr(equals + 1));
            return true;
        }
        if (amp == std::string_view::npos)
            break;
        query.remove_prefix(amp + 1);
    }
    return false;
}

std::string_view WithoutQuery(std::string_view address) {
    return address.substr(0, address.find_first_of("?#"));
}

// Scheme and host compare without regard to case; the path exactly.
bool SameAddress(std::string_view a, std::string_view b) {
    const auto split = [](std::string_view address) {
        const std::size_t scheme = address.find("://");
        // Without "://", path is 0, so the origin is empty and the whole text is compared as the
        // path. With a scheme but no "/" after the host, the whole address is the origin.
        const std::size_t path =
            scheme == std::string_view::npos ? 0 : address.find('/', scheme + 3);
        std::string origin(address.substr(0, path));
        for (char& c : origin)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        std::string_view rest = path == std::string_view::npos ? "" : address.substr(path);
        return std::pair<std::string, std::string>(origin, rest.empty() ? "/" : std::string(rest));
    };
    return split(a) == split(b);
}

bool IsBareCode(std::string_view text) {
    // At most 512 characters, each a letter, digit, "-", "_" or ".".
    if (text.empty() || text.size() > 512)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
              c == '-' || c == '_' || c == '.'))
            return false;
    return true;
}

} // namespace

std::string AuthoriseAddress(const std::string& authHost, const std::string& appKey,
                             const std::string& redirectUri, const std::string& state) {
    // Each value is percent-encoded on its own, so "&" or "=" inside them cannot split the query.
    return GatewayBase(authHost) +
           "/oauth/authorize?client_id=" + text::PercentEncodeUnreserved(appKey) +
           "&site=1688&redirect_uri=" + text::PercentEncodeUnreserved(redirectUri) +
           "&state=" + text::PercentEncodeUnreserved(state);
}

std::string NewAuthorisationState() {
    std::random_device random;
    static const char kHex[] = "0123456789abcdef";
    std::string state;
    for (int i = 0; i < 32; ++i)
        state += kHex[random() & 15];
    return state;
}

bool IsRedirectAddress(std::string_view address, std::string_view redirectUri) {
    // Requiring a scheme keeps bare or relative text from ever matching.
    return address.find("://") != std::string_view::npos &&
           SameAddress(WithoutQuery(address), WithoutQuery(redirectUri));
}

AuthorisationReply ReadAuthorisationReply(std::string_view address, std::string_view redirectUri,
                                          std::string_view state) {
    // Trailing CR, LF and spaces are trimmed, as left by pasting; at the front, only spaces are
    // trimmed.
    while (!address.empty() &&
           (address.back() == '\r' || address.back() == '\n' || address.back() == ' '))
        address.remove_suffix(1);
    while (!address.empty() && address.front() == ' ')
        address.remove_prefix(1);
    // A bare code is taken before any address or state check, so it bypasses both.
    if (IsBareCode(address))
        return {std::string(address), {}};
    if (!IsRedirectAddress(address, redirectUri))
        return {{}, "这不是本应用的回调地址，不是我们发出的授权请求的答复，没有采用。"_gbk};
    std::string error;
    // The error is read before the state, so a member's refusal is reported even when the state is
    // absent.
    if (QueryValue(address, "error", error))
        return {{}, "会员没有同意授权："_gbk + text::Utf8ToGbk(error)};
    std::string answeredState;
    // A missing state is refused like a mismatched one.
    if (!QueryValue(address, "state", answeredState) || answeredState != state)
        return {{}, "回调地址中的 state 与本次授权请求的不符，不是我们发出的请求，没有采用。"_gbk};
    std::string code;
    // "code=" with an empty value is refused like a missing code.
    if (!QueryValue(address, "code", code) || code.empty())
        return {{}, "回调地址中没有授权码（code）。"_gbk};
    return {code, {}};
}

} // namespace package
