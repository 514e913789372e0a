#pragma once
// The member's authorisation of an app key (OAuth 2.0): the tokens the gateway's getToken
// gives, kept per key in a file beside the local preset document, readable by the owner alone
// like the secrets. No token is ever logged, shown or put on a command line.

#include "package/WorkerContext.h"

#include <map>
#include <string>
#include <string_view>

namespace package {

struct MemberToken {
    std::string accessToken;
    long long accessExpiresMs = 0; // milliseconds since the epoch
    std::string refreshToken;      // empty: the answer gave none
    long long refreshExpiresMs = 0;
    std::string memberId;
    std::string redirectUri; // the redirect address registered with the app
};
using MemberTokens = std::map<std::string, MemberToken>; // by app key

// <options folder>/preset/authorisations.json
std::string MemberTokenFilePath(const std::string& optionsPath);
// Nothing for a file that is missing or unreadable.
MemberTokens LoadMemberTokens(const std::string& path);
// Written whole through a temporary file, owner-only, in an owner-only folder.
bool SaveMemberTokens(const std::string& path, const MemberTokens& tokens);

long long NowMilliseconds();

// "yyyyMMddHHmmssSSS+0800" (the gateway's form of a moment) in milliseconds; 0 when malformed.
long long GatewayMomentMilliseconds(std::string_view text);

struct TokenExchange {
    bool done = false;
    MemberToken token;
    std::string error; // UTF-8, when not done
};

// A getToken answer read into a token. `held` is the token being refreshed: a refresh answer
// without a refresh token keeps its refresh token and expiry, and its redirect address.
TokenExchange ReadTokenAnswer(long status, std::string_view body, long long nowMs,
                              const MemberToken& held = {});

// The getToken address of the credential.
std::string GetTokenUrl(const std::string& gatewayHost, const ApiCredential& credential);
// The form bodies of the two grants.
std::string CodeGrantBody(const ApiCredential& credential, const std::string& redirectUri,
                          const std::string& code);
std::string RefreshGrantBody(const ApiCredential& credential, const std::string& refreshToken);

// The code exchanged for tokens; the redirect address goes with them.
TokenExchange ExchangeAuthorisationCode(const std::string& gatewayHost,
                                        const ApiCredential& credential,
                                        const std::string& redirectUri, const std::string& code,
                                        int timeoutSeconds = 15);
// A new access token from the refresh token of `held`.
TokenExchange RefreshMemberToken(const std::string& gatewayHost, const ApiCredential& credential,
                                 const MemberToken& held, int timeoutSeconds = 15);

enum class TokenState {
    None,      // never authorised
    Valid,     // the access token is good
    Renewable, // the access token expired, the refresh token is good
    Expired,   // both expired (or no refresh token): authorise again
};
TokenState StateOf(const MemberToken& token, long long nowMs);

} // namespace package
