#pragma once
// The member tokens of a run's app keys, shared by its workers: a token that is about to expire
// is refreshed before it is used, and a token the gateway refused is refreshed once, however
// many workers meet it at the same moment (one refresh at a time, under one lock; the others
// wait for it and take its result). Every new token is written to the token file at once.

#include "package/AccessTokenSource.h"
#include "package/MemberToken.h"

#include <functional>
#include <mutex>
#include <set>
#include <string>

namespace package {

struct MemberTokenKeeperOptions {
    std::string tokenFile;   // MemberTokenFilePath of the options file
    std::string gatewayHost; // where getToken is asked
    ApiCredentialList credentials;
    long long refreshAheadMs = 60 * 1000; // refresh a token this long before it expires
    int timeoutSeconds = 15;
    // Told once per key (GBK, ending in "\r\n") when its authorisation can no longer be renewed.
    std::function<void(const std::string&)> say;
};

class MemberTokenKeeper : public AccessTokenSource {
public:
    explicit MemberTokenKeeper(MemberTokenKeeperOptions options);

    std::string accessToken(const std::string& appKey) override;
    bool renewAfterRefusal(const std::string& appKey, const std::string& refused) override;

    // Refreshes made by this keeper.
    int refreshes() const;

private:
    // Under the lock: a new access token for `appKey`, or false (and said once) when it cannot
    // be had.
    bool refreshLocked(const std::string& appKey);
    const ApiCredential* credentialOf(const std::string& appKey) const;

    const MemberTokenKeeperOptions options_;
    mutable std::mutex mutex_;
    MemberTokens tokens_;
    std::set<std::string> toldToAuthorise_;
    int refreshes_ = 0;
};

// The message (GBK, ending in "\r\n") that a key's authorisation has run out.
std::string AuthoriseAgainMessage(const std::string& appKey);

} // namespace package
