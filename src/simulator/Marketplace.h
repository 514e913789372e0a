#pragma once
// The simulated marketplace services: the preset service with rotated credentials, the Open
// API gateway that checks every signature, and the picture server. Switches make it slow,
// make it answer with errors, or make an answer never come.
//
// The gateway answers offer.get and system.currentTime and refuses like the real one, with its
// codes: an unknown key (gw.AppKeyNotFound), a wrong or missing signature (gw.SignatureInvalid,
// gw.SignatureMissing), an interface the app has no permission for (gw.APIACLDecline, offer.get
// only) and any other interface (gw.APIUnsupported), each with HTTP status 400.

#include <httplib.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace simulator {

struct Credential {
    std::string appKey;
    std::string appSecret;
};

struct MarketplaceOptions {
    // The app credentials the gateway accepts; the preset document lists them rotated.
    std::vector<Credential> credentials = {
        {"7100231", "c7e5a1f09b3d"}, {"7100232", "9f3a6e2d1c0b"}, {"7100233", "a1b2c3d4e5f6"}};
    int rotationOffset = 3;
    int latencyMs = 0;                 // added to every gateway answer and picture
    std::size_t pictureBytes = 0;      // pictures padded to this size; 0: as small as they are
    std::string secureHost;            // "127.0.0.1:PORT" of https main pictures; empty: all http
    std::set<std::string> failingKeys; // app keys whose every request gets an error answer
    std::set<std::string> aclDeclinedKeys;  // keys whose app may not call offer.get
    std::set<std::string> unknownKeys;      // keys the gateway does not know, listed or not
    std::set<std::string> badSignatureKeys; // keys whose every signature is refused
    std::set<std::string> failingOffers;    // offer ids that always get an error answer
    std::set<std::string> hangingOffers;    // offer ids whose answer never comes
    // The catalogue as it drifted since an earlier run (none: as it always is).
    std::shared_ptr<class Drift> drift;
};

// A record of one gateway request, for tests.
struct GatewayRequest {
    std::string api; // "offer.get" or "system.currentTime"
    std::string appKey;
    std::string offerId;
    bool signatureValid = false;
};

class Marketplace {
public:
    explicit Marketplace(MarketplaceOptions options);
    ~Marketplace();

    void registerRoutes(httplib::Server& server);
    // Releases every answer that was told never to come (call before stopping the server; the
    // server must be stopped before this object goes).
    void releaseHangingAnswers();

    std::vector<GatewayRequest> gatewayRequests() const;
    std::vector<std::string> pictureRequests() const;

    // The preset document: one entry per credential, its texts rotated.
    std::string presetDocument() const;

private:
    void handleGateway(const httplib::Request& request, httplib::Response& response);
    void handleCurrentTime(const httplib::Request& request, httplib::Response& response);
    // The gateway's refusal of a request for `api` (its path after "/openapi/" up to the key)
    // as an error code, or empty when the key and signature are right. Records the request.
    std::string refusalOf(const httplib::Request& request, const std::string& apiName,
                          const std::string& apiPath);
    void handlePicture(const httplib::Request& request, httplib::Response& response);
    void delay() const;

    const MarketplaceOptions options_;
    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool releasing_ = false;
    int hangingAnswers_ = 0; // handlers waiting for the release
    std::vector<GatewayRequest> gatewayRequests_;
    std::vector<std::string> pictureRequests_;
    std::set<std::string> picturesFailedOnce_;
};

// Rotates a credential text the way the preset document stores it: the inverse of the
// program's restore rule for texts of exactly the fixed length.
std::string RotateForPreset(const std::string& text, int leftRotation);

} // namespace simulator
