#pragma once
// Whether an app key and secret can fetch products: two signed requests to the gateway, then a
// verdict in Chinese with the gateway's own code.
//
// First system.currentTime, which needs no permission: it tells whether the gateway knows the
// key and accepts the signature. Then one offer.get request of the package run's form, which
// tells whether the app may read product details. A new app passes the first and is refused the
// second (gw.APIACLDecline) until its owner applies for the interface in the platform's console;
// the verdict says so as the step to take.

#include "package/WorkerContext.h"

#include <string>

namespace net {
class Cancellation;
}

namespace package {

// The offer asked for when the user names none.
inline constexpr char kCheckOfferId[] = "610000000001";

enum class CheckVerdict {
    Usable,               // the key, the signature and the permission are right
    PermissionMissing,    // key and signature right, offer.get refused (gw.APIACLDecline)
    UnknownKey,           // the gateway does not know the key
    WrongSignature,       // the key is known, the signature made with the secret is not right
    UnsupportedInterface, // the gateway has no such interface
    Refused,              // another refusal, with the gateway's code and message
    NotTheGateway,        // something answered that is not the gateway (an HTTP error page)
    Unreachable,          // no answer within the time-out
    Cancelled,
};

struct KeyCheck {
    std::string appKey;
    CheckVerdict verdict = CheckVerdict::Unreachable;
    std::string code;        // the gateway's error code ("gw.APIACLDecline"), or "HTTP 404"
    std::string explanation; // GBK: what it means and what to do
    bool usable() const { return verdict == CheckVerdict::Usable; }
};

struct KeyCheckOptions {
    std::string gatewayHost; // may carry :port
    std::string offerId = kCheckOfferId;
    int timeoutSeconds = 15; // each request; 0 means 90 seconds
    net::Cancellation* cancellation = nullptr;
};

// "http://" + gateway host + the signed system.currentTime address of the credential.
std::string CurrentTimeUrl(const std::string& gatewayHost, const ApiCredential& credential);

// The two requests, one after the other; the second only when the first was accepted.
KeyCheck CheckAppKey(const ApiCredential& credential, const KeyCheckOptions& options);

// A short name of the verdict (GBK), for a list: "可以使用", "需申请接口权限"...
std::string VerdictCaption(CheckVerdict verdict);

} // namespace package
