#pragma once
// The member's side of the authorisation: the address of the login page that authorises an app,
// and the reading of the address the browser was then sent to (the app's redirect address with
// code and state). A redirect to another address than the registered one, or with another state
// than ours, is refused: it is not the answer to our request.

#include <string>
#include <string_view>

namespace package {

// <authHost>/oauth/authorize?client_id=&site=1688&redirect_uri=&state=, over https unless the
// host names its scheme.
std::string AuthoriseAddress(const std::string& authHost, const std::string& appKey,
                             const std::string& redirectUri, const std::string& state);

// 32 random hex digits.
std::string NewAuthorisationState();

struct AuthorisationReply {
    std::string code;  // empty when refused
    std::string error; // GBK: why it was refused
};

// True when `address` is the redirect address (scheme, host, port and path), whatever its query.
bool IsRedirectAddress(std::string_view address, std::string_view redirectUri);

// The code of `address`: the redirect address with code and our state. A bare code (letters,
// digits, "-", "_", ".") is taken as it is, as when the user copied only the code.
AuthorisationReply ReadAuthorisationReply(std::string_view address, std::string_view redirectUri,
                                          std::string_view state);

} // namespace package
