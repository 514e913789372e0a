#pragma once
// The simulated member authorisation (OAuth 2.0) of the Open API:
//
//   GET  /oauth/authorize?client_id=&site=1688&redirect_uri=&state=
//                         the login form of the member, for the app of client_id
//   POST /oauth/authorize the form: right login id and password send the browser to
//                         redirect_uri with code and state; wrong ones show the form again
//   POST /openapi/http/1/system.oauth2/getToken/<appKey>
//                         grant_type=authorization_code (client_id, client_secret,
//                         redirect_uri, code, need_refresh_token) or grant_type=refresh_token
//                         (client_id, client_secret, refresh_token): a JSON token answer
//
// Tokens expire after the given seconds, so a test can watch one expire within a run.

#include "simulator/Marketplace.h"

#include <httplib.h>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace simulator {

struct MemberAuthorisationOptions {
    std::string loginId = "buyer01";
    std::string password = "tallow-2013";
    std::string memberId = "b2b-2200000001";
    int accessTokenSeconds = 36000;
    int refreshTokenSeconds = 180 * 24 * 3600;
    bool withoutRefreshToken = false; // token answers carry no refresh_token
};

class MemberAuthorisation {
public:
    MemberAuthorisation(std::vector<Credential> credentials, MemberAuthorisationOptions options);

    void registerRoutes(httplib::Server& server);

    enum class TokenState { Missing, Valid, Expired, Unknown };
    // Whether `token` is a live access token of the app `appKey`.
    TokenState check(const std::string& appKey, const std::string& token) const;

    // Every access token given so far expires now (the refresh tokens stay good).
    void expireAccessTokens();

    // How many token answers each grant has given.
    int codeGrants() const;
    int refreshGrants() const;

private:
    struct Issued {
        std::string appKey;
        std::chrono::steady_clock::time_point expires;
    };
    void handleAuthorisePage(const httplib::Request& request, httplib::Response& response);
    void handleLogin(const httplib::Request& request, httplib::Response& response);
    void handleGetToken(const httplib::Request& request, httplib::Response& response);
    std::string issueTokens(const std::string& appKey, bool withRefresh);

    const std::vector<Credential> credentials_;
    const MemberAuthorisationOptions options_;
    mutable std::mutex mutex_;
    std::map<std::string, Issued> codes_; // code -> app, one use each
    std::map<std::string, Issued> accessTokens_;
    std::map<std::string, Issued> refreshTokens_;
    int serial_ = 0;
    int codeGrants_ = 0;
    int refreshGrants_ = 0;
};

} // namespace simulator
