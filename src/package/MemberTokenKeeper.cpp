/*
 * Keeps each app key's member token fresh for workers that share it. Both public methods take the
 * one mutex and, when a token is near expiry or was refused, call refreshLocked, which exchanges
 * the refresh token and rewrites the whole token file. A key whose renewal once fails is kept in
 * toldToAuthorise_, and from then on neither method tries it again.
 */
#include "package/MemberTokenKeeper.h"

#include "text/Gbk.h"

namespace package {

using namespace text::literals;

std::string AuthoriseAgainMessage(const std::string& appKey) {
    return "  AppKey "_gbk + appKey +
           " 的会员授权已过期，不能再续期：请在 开放平台应用 页点 授权 重新授权。\r\n"_gbk;
}

MemberTokenKeeper::MemberTokenKeeper(MemberTokenKeeperOptions options)
    : options_(std::move(options)), tokens_(LoadMemberTokens(options_.tokenFile)) {}

const ApiCredential* MemberTokenKeeper::credentialOf(const std::string& appKey) const {
    // The first credential with a matching app key wins; the pointer points into options_, which
    // lives as long as the keeper.
    for (const ApiCredential& credential : options_.credentials)
        if (credential.appKey == appKey)
            return &credential;
    return nullptr;
}

bool MemberTokenKeeper::refreshLocked(const std::string& appKey) {
    // operator[] adds an empty entry for an unknown key; having no refresh token, it goes straight
    // to the told-once path.
    MemberToken& held = tokens_[appKey];
    const ApiCredential* credential = credentialOf(appKey);
    const long long now = NowMilliseconds();
    bool renewed = false;
    // A refresh needs all three: a credential, a refresh token, and a refresh expiry still in the
    // future.
    if (credential != nullptr && !held.refreshToken.empty() && held.refreshExpiresMs > now) {
        // Counts attempts, including exchanges that fail.
        ++refreshes_;
        TokenExchange exchange =
            RefreshMemberToken(options_.gatewayHost, *credential, held, options_.timeoutSeconds);
        if (exchange.done) {
            held = std::move(exchange.token);
            SaveMemberTokens(options_.tokenFile, tokens_);
            renewed = true;
        }
    }
    // insert(...).second is true only on the first failure for a key, so the message is said once;
    // `say` may be empty.
    if (!renewed && toldToAuthorise_.insert(appKey).second && options_.say)
        options_.say(AuthoriseAgainMessage(appKey));
    return renewed;
}

std::string MemberTokenKeeper::accessToken(const std::string& appKey) {
    std::lock_guard lock(mutex_);
    const auto found = tokens_.find(appKey);
    if (found == tokens_.end() || found->second.accessToken.empty())
        return {};
    // Example: with refreshAheadMs 60000, a token expiring 30 s from now fails this test and is
    // refreshed.
    if (found->second.accessExpiresMs - options_.refreshAheadMs > NowMilliseconds())
        return found->second.accessToken;
    if (toldToAuthorise_.count(appKey) || !refreshLocked(appKey))
        return {};
    return tokens_[appKey].accessToken;
}

bool MemberTokenKeeper::renewAfterRefusal(const std::string& appKey, const std::string& refused) {
    std::lock_guard lock(mutex_);
    const std::string held = tokens_[appKey].accessToken;
    // When refused and held are both empty, they are equal, so the refresh path is taken.
    if (held != refused) // another worker has renewed it meanwhile
        return !held.empty();
    if (toldToAuthorise_.count(appKey) || !refreshLocked(appKey))
        return false;
    // True only when the refresh produced a different token.
    return tokens_[appKey].accessToken != refused;
}

int MemberTokenKeeper::refreshes() const {
    std::lock_guard lock(mutex_);
    return refreshes_;
}

} // namespace package
