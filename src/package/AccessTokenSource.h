#pragma once
// Where package workers get the member's access token of an app key from. Workers ask at the
// same time; an implementation refreshes a token at most once however many ask.

#include <string>

namespace package {

class AccessTokenSource {
public:
    virtual ~AccessTokenSource() = default;
    // The token to send with a request of `appKey`, renewed first when it is about to expire;
    // empty when the member's authorisation is not held or can no longer be renewed.
    virtual std::string accessToken(const std::string& appKey) = 0;
    // The gateway refused `refused`: renews the token once, unless another worker has already
    // replaced it. True when a token other than `refused` is now held.
    virtual bool renewAfterRefusal(const std::string& appKey, const std::string& refused) = 0;
};

} // namespace package
