/*
 * Gets, stores and judges member tokens for an app key at the gateway's getToken address.
 * ExchangeAuthorisationCode and RefreshMemberToken build a form body and post it through Post.
 * ReadTokenAnswer then turns the status and JSON answer into a MemberToken, filling gaps from the
 * token already held. LoadMemberTokens and SaveMemberTokens keep the tokens per app key in one
 * JSON file in the local preset folder. StateOf decides from the expiries whether a token can be
 * used, renewed or must be authorised again.
 */
#include "package/MemberToken.h"

#include "app/FileWrite.h"
#include "app/OwnerOnlyFolder.h"
#include "net/FormPost.h"
#include "package/LocalPreset.h"
#include "package/OfferRequest.h"
#include "package/ProductApi.h"
#include "package/ProductInfoAnswer.h"
#include "platform/Clock.h"
#include "platform/Utf8Path.h"
#include "text/Digest.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <ctime>
#include <fstream>
#include <limits>
#include <sstream>

namespace package {
namespace {

using nlohmann::json;

// Joins the fields as name=value with "&" between them. Only values are percent-encoded, so
// {{"a","1"},{"b","2"}} gives "a=1&b=2".
std::string Form(std::initializer_list<std::pair<const char*, std::string>> fields) {
    std::string body;
    for (const auto& [name, value] : fields)
        body += (body.empty() ? "" : "&") + std::string(name) + "=" +
                text::PercentEncodeUnreserved(value);
    return body;
}

// Empty text, text that does not start with a number, and a number out of range for long long all
// read as 0. stoll stops at the first non-digit, so "12x" reads 12.
long long Number(const std::string& text) {
    try {
        return text.empty() ? 0 : std::stoll(text);
    } catch (...) {
        return 0;
    }
}

// nowMs is taken by the caller before the request is sent, so the access expiry is counted from
// before the round trip. A request that got no answer is not done; any answer, even one with an
// error status, is read by ReadTokenAnswer.
TokenExchange Post(const std::string& url, const std::string& body, long long nowMs,
                   const MemberToken& held, int timeoutSeconds) {
    const net::FormPostResult result = net::FormPost(url, body, timeoutSeconds);
    if (!result.answered)
        return {false, {}, "the gateway did not answer"};
    return ReadTokenAnswer(result.status, result.body, nowMs, held);
}

} // namespace

std::string MemberTokenFilePath(const std::string& optionsPath) {
    return LocalPresetFolder(optionsPath) + "/authorisations.json";
}

// A missing file, and a document that is not a JSON object, both give no tokens. Each member of
// the object becomes the token of the app key it is named by. Expiries go through Number, so a
// malformed one reads as 0, and StateOf then treats it as expired.
MemberTokens LoadMemberTokens(const std::string& path) {
    std::ifstream file(platform::PathOfUtf8(path), std::ios::binary);
    if (!file)
        return {};
    std::ostringstream bytes;
    bytes << file.rdbuf();
    const auto document = ParseJsonKeepingNumbers(bytes.str());
    MemberTokens tokens;
    if (!document || !document->is_object())
        return tokens;
    for (const auto& [appKey, entry] : document->items()) {
        MemberToken token;
        token.accessToken = JsonText(entry, "access_token");
        token.accessExpiresMs = Number(JsonText(entry, "access_expires_ms"));
        token.refreshToken = JsonText(entry, "refresh_token");
        token.refreshExpiresMs = Number(JsonText(entry, "refresh_expires_ms"));
        token.memberId = JsonText(entry, "member_id");
        token.redirectUri = JsonText(entry, "redirect_uri");
        tokens[appKey] = std::move(token);
    }
    return tokens;
}

// The whole map is rewritten, so a key left out of `tokens` disappears from the file. The folder
// is the path up to the last '/' and is made owner-only before the write; when that fails, nothing
// is written and false is returned.
bool SaveMemberTokens(const std::string& path, const MemberTokens& tokens) {
    json document = json::object();
    for (const auto& [appKey, token] : tokens)
        document[appKey] = {
            {"access_token", token.accessToken},   {"access_expires_ms", token.accessExpiresMs},
            {"refresh_token", token.refreshToken}, {"refresh_expires_ms", token.refreshExpiresMs},
            {"member_id", token.memberId},         {"redirect_uri", token.redirectUri}};
    const std::string folder = path.substr(0, path.find_last_of('/'));
    return app::MakeOwnerOnlyFolder(folder) &&
           app::WriteFileAtomically(path, document.dump(2) + "\n", app::FileAccess::OwnerOnly);
}

// Milliseconds since the epoch on the system clock, the unit of every expiry in MemberToken.
long long NowMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Only the shape is checked: exactly 22 characters, a sign at position 17 and digits everywhere
// else, so stoi in field cannot throw. The zone is taken away from the calendar seconds to give
// UTC. "+0800" subtracts 8 × 3600 = 28800 seconds and "-0130" adds 5400. The last three digits
// before the zone are added as milliseconds.
long long GatewayMomentMilliseconds(std::string_view text) {
    // yyyyMMddHHmmssSSS followed by a zone of the form +hhmm or -hhmm.
    if (text.size() != 22 || (text[17] != '+' && text[17] != '-'))
        return 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (i != 17 && (text[i] < '0' || text[i] > '9'))
            return 0;
    const auto field = [&](std::size_t at, std::size_t length) {
        return std::stoi(std::string(text.substr(at, length)));
    };
    std::tm moment{};
    moment.tm_year = field(0, 4) - 1900;
    moment.tm_mon = field(4, 2) - 1;
    moment.tm_mday = field(6, 2);
    moment.tm_hour = field(8, 2);
    moment.tm_min = field(10, 2);
    moment.tm_sec = field(12, 2);
    const long long zoneSeconds =
        (text[17] == '-' ? -1 : 1) * (field(18, 2) * 3600LL + field(20, 2) * 60LL);
    const long long utc = platform::SecondsOfCalendar(moment) - zoneSeconds;
    return utc * 1000 + field(14, 3);
}

// An error status, or an answer without access_token, is not done. Its error reads "error:
// description", the error alone, or a fixed text when the answer has neither.
TokenExchange ReadTokenAnswer(long status, std::string_view body, long long nowMs,
                              const MemberToken& held) {
    TokenExchange exchange;
    const auto document = ParseJsonKeepingNumbers(body);
    if (!document || !document->is_object()) {
        exchange.error = "the token answer is not JSON";
        return exchange;
    }
    const json& answer = *document;
    const std::string accessToken = JsonText(answer, "access_token");
    if (status >= 400 || accessToken.empty()) {
        const std::string error = JsonText(answer, "error");
        const std::string description = JsonText(answer, "error_description");
        exchange.error = error.empty() && description.empty()
                             ? "the token answer carries no access token"
                             : error + (description.empty() ? "" : ": " + description);
        return exchange;
    }
    MemberToken& token = exchange.token;
    token.accessToken = accessToken;
    // expires_in is in seconds, so 7200 gives nowMs + 7,200,000. A missing value gives an expiry
    // of nowMs, which StateOf already counts as not valid.
    token.accessExpiresMs = nowMs + Number(JsonText(answer, "expires_in")) * 1000;
    token.memberId = JsonText(answer, "memberId");
    // The answer's memberId is preferred, and the held one fills in when the answer lacks it. The
    // redirect address always comes from `held`.
    if (token.memberId.empty())
        token.memberId = held.memberId;
    token.redirectUri = held.redirectUri;
    token.refreshToken = JsonText(answer, "refresh_token");
    // A refresh answer without a new refresh token keeps the held one together with its expiry.
    // For a code exchange the held one is empty with expiry 0, so that token is never Renewable.
    if (token.refreshToken.empty()) {
        token.refreshToken = held.refreshToken;
        token.refreshExpiresMs = held.refreshExpiresMs;
    } else {
        token.refreshExpiresMs =
            GatewayMomentMilliseconds(JsonText(answer, "refresh_token_timeout"));
        // No expiry given: the gateway will say when it no longer takes it.
        if (token.refreshExpiresMs == 0)
            token.refreshExpiresMs = std::numeric_limits<long long>::max();
    }
    exchange.done = true;
    return exchange;
}

std::string GetTokenUrl(const std::string& gatewayHost, const ApiCredential& credential) {
    return GatewayBase(gatewayHost) + "/openapi/http/1/system.oauth2/getToken/" +
           AppKeyInPath(credential.appKey);
}

// need_refresh_token asks for a refresh token along with the access token. As OAuth 2.0 requires,
// the redirect address must be the same one the code was issued for.
std::string CodeGrantBody(const ApiCredential& credential, const std::string& redirectUri,
                          const std::string& code) {
    return Form({{"grant_type", "authorization_code"},
                 {"need_refresh_token", "true"},
                 {"client_id", credential.appKey},
                 {"client_secret", credential.appSecret},
                 {"redirect_uri", redirectUri},
                 {"code", code}});
}

std::string RefreshGrantBody(const ApiCredential& credential, const std::string& refreshToken) {
    return Form({{"grant_type", "refresh_token"},
                 {"client_id", credential.appKey},
                 {"client_secret", credential.appSecret},
                 {"refresh_token", refreshToken}});
}

// held carries only the redirect address, so ReadTokenAnswer copies it into the new token and has
// no member id or refresh token to fall back on.
TokenExchange ExchangeAuthorisationCode(const std::string& gatewayHost,
                                        const ApiCredential& credential,
                                        const std::string& redirectUri, const std::string& code,
                                        int timeoutSeconds) {
    MemberToken held;
    held.redirectUri = redirectUri;
    return Post(GetTokenUrl(gatewayHost, credential), CodeGrantBody(credential, redirectUri, code),
                NowMilliseconds(), held, timeoutSeconds);
}

// The whole held token is passed on, so the fields the answer leaves out keep their held values.
TokenExchange RefreshMemberToken(const std::string& gatewayHost, const ApiCredential& credential,
                                 const MemberToken& held, int timeoutSeconds) {
    return Post(GetTokenUrl(gatewayHost, credential),
                RefreshGrantBody(credential, held.refreshToken), NowMilliseconds(), held,
                timeoutSeconds);
}

// The checks run in order, so an access token that is still valid wins over any refresh state.
// Expiries are strict: an access expiry equal to nowMs is no longer Valid. A refresh expiry of the
// largest long long stays Renewable until the gateway refuses it.
TokenState StateOf(const MemberToken& token, long long nowMs) {
    if (token.accessToken.empty())
        return TokenState::None;
    if (token.accessExpiresMs > nowMs)
        return TokenState::Valid;
    if (!token.refreshToken.empty() && token.refreshExpiresMs > nowMs)
        return TokenState::Renewable;
    return TokenState::Expired;
}

} // namespace package
