/*
 * Simulates the member login and token exchange of the Open API on an httplib server. The GET
 * route shows a login form. A right login POST stores a one-use code and redirects the browser
 * with it. The token route trades that code, or a refresh token, for an access token that
 * issueTokens records. check then tells other routes whether an access token is live for an app,
 * while expireAccessTokens and the grant counters let a run steer and watch the flow. The code,
 * token and counter state is shared between server threads and guarded by mutex_.
 */
#include "simulator/MemberAuthorisation.h"

#include "text/Digest.h"
#include "text/TextOps.h"

#include <nlohmann/json.hpp>

#include <ctime>

namespace simulator {
namespace {

// Builds the login page for both the GET and a failed POST. Each value is passed through
// EscapeMarkup before it goes into the markup.
std::string LoginForm(const httplib::Request& request, const std::string& message) {
    std::string hidden;
    // These four query values ride along as hidden fields, so the POST to /oauth/authorize still
    // carries the app, redirect target and state that the GET received.
    for (const char* name : {"client_id", "site", "redirect_uri", "state"})
        hidden += "<input type=\"hidden\" name=\"" + std::string(name) + "\" value=\"" +
                  text::EscapeMarkup(request.get_param_value(name)) + "\">";
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>1688 授权登录</title>"
           "</head><body><h1>授权应用 " +
           text::EscapeMarkup(request.get_param_value("client_id")) +
           " 读取您的 1688 数据</h1><p id=\"message\">" + text::EscapeMarkup(message) +
           "</p><form id=\"login\" method=\"post\" action=\"/oauth/authorize\">" + hidden +
           "<label>会员名 <input name=\"loginId\" id=\"loginId\"></label> "
           "<label>密码 <input type=\"password\" name=\"password\" id=\"password\"></label> "
           "<button type=\"submit\" "
           "id=\"authoriseButton\">授权并登录</button></form></body></html>";
}

// Token errors share one form: status 400 with an OAuth-style error and error_description body.
void JsonError(httplib::Response& response, const std::string& error,
               const std::string& description) {
    response.status = 400;
    response.set_content(
        nlohmann::json{{"error", error}, {"error_description", description}}.dump(),
        "application/json");
}

// The gateway's expiry form of a moment: yyyyMMddHHmmssSSS+0800.
std::string ChinaTime(std::chrono::system_clock::time_point moment) {
    // Adding eight hours and then breaking the time down as UTC yields the UTC+8 wall clock. For
    // example, 16:30:05 UTC becomes 00:30:05 of the next day.
    const std::time_t seconds = std::chrono::system_clock::to_time_t(moment) + 8 * 3600;
    std::tm utc8{};
    gmtime_r(&seconds, &utc8);
    char text[32];
    // The milliseconds field is always written as 000, since to_time_t keeps whole seconds only.
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S000+0800", &utc8);
    return text;
}

} // namespace

MemberAuthorisation::MemberAuthorisation(std::vector<Credential> credentials,
                                         MemberAuthorisationOptions options)
    : credentials_(std::move(credentials)), options_(std::move(options)) {}

void MemberAuthorisation::registerRoutes(httplib::Server& server) {
    server.Get("/oauth/authorize",
               [this](const httplib::Request& request, httplib::Response& response) {
                   handleAuthorisePage(request, response);
               });
    server.Post("/oauth/authorize",
                [this](const httplib::Request& request, httplib::Response& response) {
                    handleLogin(request, response);
                });
    // The app key is the captured tail of the path, read as matches[1] in handleGetToken.
    server.Post(R"(/openapi/http/1/system\.oauth2/getToken/(.*))",
                [this](const httplib::Request& request, httplib::Response& response) {
                    handleGetToken(request, response);
                });
}

void MemberAuthorisation::handleAuthorisePage(const httplib::Request& request,
                                              httplib::Response& response) {
    response.set_content(LoginForm(request, ""), "text/html; charset=utf-8");
}

void MemberAuthorisation::handleLogin(const httplib::Request& request,
                                      httplib::Response& response) {
    // Only the single member from the options can log in. On a mismatch the form is shown again
    // with a message, and no code is made.
    if (request.get_param_value("loginId") != options_.loginId ||
        request.get_param_value("password") != options_.password) {
        response.set_content(LoginForm(request, "会员名或密码不对"), "text/html; charset=utf-8");
        return;
    }
    const std::string appKey = request.get_param_value("client_id");
    std::string code;
    {
        std::lock_guard lock(mutex_);
        // The serial makes each code distinct even for the same app. serial_ is only touched under
        // mutex_.
        code = text::Md5Hex("code" + appKey + std::to_string(++serial_));
        // A code lives ten minutes and is tied to the app that asked for it. handleGetToken erases
        // it on first use.
        codes_[code] = {appKey, std::chrono::steady_clock::now() + std::chrono::minutes(10)};
    }
    const std::string redirect = request.get_param_value("redirect_uri");
    // Appends with & when the redirect already has a query. For example, cb?a=1 becomes
    // cb?a=1&code=..., and cb becomes cb?code=....
    const char* separator = redirect.find('?') == std::string::npos ? "?" : "&";
    response.set_redirect(redirect + separator + "code=" + code + "&state=" +
                          httplib::detail::encode_query_param(request.get_param_value("state")));
}

// Callers must hold mutex_, because this bumps serial_ and writes both token maps; handleGetToken
// takes the lock before calling. Returns the JSON token answer text.
std::string MemberAuthorisation::issueTokens(const std::string& appKey, bool withRefresh) {
    const auto now = std::chrono::steady_clock::now();
    const std::string access = text::Md5Hex("access" + appKey + std::to_string(++serial_));
    accessTokens_[access] = {appKey, now + std::chrono::seconds(options_.accessTokenSeconds)};
    nlohmann::json answer = {{"access_token", access},
                             {"expires_in", std::to_string(options_.accessTokenSeconds)},
                             {"memberId", options_.memberId},
                             {"aliId", "2200000001"},
                             {"resource_owner", options_.loginId}};
    // A refresh token is issued only when the caller asked for it and the options allow it.
    // Refresh grants always pass false, so they renew only the access token.
    if (withRefresh && !options_.withoutRefreshToken) {
        const std::string refresh = text::Md5Hex("refresh" + appKey + std::to_string(++serial_));
        refreshTokens_[refresh] = {appKey,
                                   now + std::chrono::seconds(options_.refreshTokenSeconds)};
        answer["refresh_token"] = refresh;
        // The expiry reported to the client uses the system clock in the gateway's text form,
        // while the stored expiry uses the steady clock.
        answer["refresh_token_timeout"] = ChinaTime(
            std::chrono::system_clock::now() + std::chrono::seconds(options_.refreshTokenSeconds));
    }
    return answer.dump();
}

void MemberAuthorisation::handleGetToken(const httplib::Request& request,
                                         httplib::Response& response) {
    const std::string appKey = request.matches[1];
    const Credential* credential = nullptr;
    // The client_id parameter must equal the key in the path. If several credentials share the
    // key, the last one wins.
    for (const Credential& candidate : credentials_)
        if (candidate.appKey == appKey && request.get_param_value("client_id") == appKey)
            credential = &candidate;
    if (credential == nullptr ||
        request.get_param_value("client_secret") != credential->appSecret) {
        JsonError(response, "invalid_client", "client_id or client_secret is wrong");
        return;
    }
    const std::string grant = request.get_param_value("grant_type");
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex_);
    if (grant == "authorization_code") {
        const auto found = codes_.find(request.get_param_value("code"));
        if (found == codes_.end() || found->second.appKey != appKey ||
            found->second.expires < now) {
            JsonError(response, "invalid_grant", "code is invalid or expired");
            return;
        }
        // Erasing before answering makes the code single use, so a second exchange gets
        // invalid_grant.
        codes_.erase(found);
        ++codeGrants_;
        response.set_content(
            issueTokens(appKey, request.get_param_value("need_refresh_token") == "true"),
            "application/json");
        return;
    }
    if (grant == "refresh_token") {
        const auto found = refreshTokens_.find(request.get_param_value("refresh_token"));
        // A refresh token is not consumed, so it can be used again until it expires. An unknown
        // token and an expired one get different descriptions.
        if (found == refreshTokens_.end() || found->second.appKey != appKey) {
            JsonError(response, "invalid_grant", "refresh_token is invalid");
            return;
        }
        if (found->second.expires < now) {
            JsonError(response, "invalid_grant", "refresh_token is expired");
            return;
        }
        ++refreshGrants_;
        response.set_content(issueTokens(appKey, false), "application/json");
        return;
    }
    JsonError(response, "unsupported_grant_type", "grant_type is not supported");
}

MemberAuthorisation::TokenState MemberAuthorisation::check(const std::string& appKey,
                                                           const std::string& token) const {
    // Empty counts as Missing rather than Unknown, which lets callers tell an absent token from a
    // wrong one.
    if (token.empty())
        return TokenState::Missing;
    std::lock_guard lock(mutex_);
    const auto found = accessTokens_.find(token);
    if (found == accessTokens_.end() || found->second.appKey != appKey)
        return TokenState::Unknown;
    return found->second.expires < std::chrono::steady_clock::now() ? TokenState::Expired
                                                                    : TokenState::Valid;
}

void MemberAuthorisation::expireAccessTokens() {
    std::lock_guard lock(mutex_);
    for (auto& [token, issued] : accessTokens_)
        issued.expires = std::chrono::steady_clock::now() - std::chrono::seconds(1);
}

int MemberAuthorisation::codeGrants() const {
    std::lock_guard lock(mutex_);
    return codeGrants_;
}

int MemberAuthorisation::refreshGrants() const {
    std::lock_guard lock(mutex_);
    return refreshGrants_;
}

} // namespace simulator
