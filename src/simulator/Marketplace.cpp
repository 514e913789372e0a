/*
 * Simulates the marketplace's preset document, Open API gateway and picture server on an httplib
 * server. registerRoutes binds handlers to this object, so it must outlive the server's handling.
 * Each gateway request goes through refusalOf, which checks the key and the HMAC signature and
 * records the request. The options' switches then choose the answer. Handlers for hanging offers
 * wait on released_ until releaseHangingAnswers or the destructor sets releasing_. The destructor
 * then waits until hangingAnswers_ is back to zero. The recorded requests and the fail-once set
 * are guarded by mutex_.
 */
#include "simulator/Marketplace.h"

#include "simulator/Catalogue.h"
#include "simulator/Drift.h"
#include "text/Digest.h"
#include "text/TextOps.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>
#include <thread>

namespace simulator {
namespace {

constexpr const char* kOfferPath = "param2/1/cn.alibaba.open/offer.get/";
constexpr const char* kCurrentTimePath = "param2/1/system/currentTime/";

// The gateway's English messages for its refusals.
std::string GatewayMessage(const std::string& code) {
    // A code that is not in the table is used as its own message.
    static const std::map<std::string, std::string> messages = {
        {"gw.AppKeyNotFound", "AppKey is not found"},
        {"gw.SignatureInvalid", "Signature is invalid"},
        {"gw.SignatureMissing", "Signature is missing"},
        {"gw.APIACLDecline", "AppKey is not allowed(acl)"},
        {"gw.APIUnsupported", "API is not supported"},
        {"gw.QosAppFrequencyLimit", "App call frequency is over the limit"},
    };
    auto found = messages.find(code);
    return found == messages.end() ? code : found->second;
}

// A refusal by the gateway itself: status 400, its code and message under the root.
void Refuse(httplib::Response& response, const std::string& code) {
    response.status = 400;
    response.set_content(ErrorAnswer(code, GatewayMessage(code)), "text/xml");
}

std::string UpperCase(std::string text) {
    // Only ASCII letters change; the signature sent must match the upper-cased digest exactly, so
    // a lower-case hex signature is refused.
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

} // namespace

std::string RotateForPreset(const std::string& text, int leftRotation) {
    if (text.empty())
        return text;
    // A right rotation by shift: "abcdef" with 2 gives "ef" + "abcd" = "efabcd"; a rotation by a
    // multiple of the length leaves the text unchanged.
    const std::size_t shift = static_cast<std::size_t>(leftRotation) % text.size();
    // Stored so that taking the last (length - shift) characters, then the first shift ones,
    // gives the text back.
    return text.substr(text.size() - shift) + text.substr(0, text.size() - shift);
}

Marketplace::Marketplace(MarketplaceOptions options) : options_(std::move(options)) {}

Marketplace::~Marketplace() {
    // A released answer still reads this object as it wakes: wait until every one has left.
    std::unique_lock lock(mutex_);
    // Setting releasing_ here also frees waiters when releaseHangingAnswers was never called, and
    // makes later hanging requests return at once.
    releasing_ = true;
    released_.notify_all();
    // Each waiting handler notifies after lowering the count, so this wait wakes to recheck it.
    released_.wait(lock, [this] { return hangingAnswers_ == 0; });
}

void Marketplace::registerRoutes(httplib::Server& server) {
    server.Get("/logo.xml", [this](const httplib::Request&, httplib::Response& response) {
        response.set_content(presetDocument(), "text/xml");
    });
    server.Get(R"(/openapi/param2/1/cn\.alibaba\.open/offer\.get/(.*))",
               [this](const httplib::Request& request, httplib::Response& response) {
                   handleGateway(request, response);
               });
    server.Get(R"(/openapi/param2/1/system/currentTime/(.*))",
               [this](const httplib::Request& request, httplib::Response& response) {
                   handleCurrentTime(request, response);
               });
    // Any other /openapi address gets the unsupported-interface refusal, not a 404.
    server.Get(R"(/openapi/.*)", [](const httplib::Request&, httplib::Response& response) {
        Refuse(response, "gw.APIUnsupported");
    });
    server.Get(R"(/(taobao/)?pic/(.+))",
               [this](const httplib::Request& request, httplib::Response& response) {
                   handlePicture(request, response);
               });
}

void Marketplace::releaseHangingAnswers() {
    std::lock_guard lock(mutex_);
    // releasing_ is never reset, so after one release every later hanging offer answers 503 at
    // once.
    releasing_ = true;
    released_.notify_all();
}

std::vector<GatewayRequest> Marketplace::gatewayRequests() const {
    std::lock_guard lock(mutex_);
    return gatewayRequests_;
}

std::vector<std::string> Marketplace::pictureRequests() const {
    std::lock_guard lock(mutex_);
    return pictureRequests_;
}

std::string Marketplace::presetDocument() const {
    std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<presets>\n";
    // With the default offset of 3, each key is rotated by 2 and each secret by 3.
    for (const Credential& credential : options_.credentials)
        document += "  <app appkey=\"" +
                    RotateForPreset(credential.appKey, options_.rotationOffset - 1) +
                    "\" appsecret=\"" +
                    RotateForPreset(credential.appSecret, options_.rotationOffset) + "\"/>\n";
    return document + "</presets>\n";
}

void Marketplace::delay() const {
    if (options_.latencyMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(options_.latencyMs));
}

std::string Marketplace::refusalOf(const httplib::Request& request, const std::string& apiName,
                                   const std::string& apiPath) {
    // The text after the API path is taken as the app key.
    const std::string appKey = request.matches[1];
    // The gateway's rule: path, app key, then every parameter but the signature as name and
    // value, in ascending order of the names.
    std::map<std::string, std::string> parameters;
    // The std::map sorts the names; for a name given twice, emplace keeps the first value met.
    for (const auto& [name, value] : request.params)
        if (name != "_aop_signature")
            parameters.emplace(name, value);
    // Parameters a=1 and b=2 on key K give "param2/1/system/currentTime/Ka1b2".
    std::string base = apiPath + appKey;
    for (const auto& [name, value] : parameters)
        base += name + value;
    const Credential* credential = nullptr;
    // With two credentials for one key, the last one listed is used.
    for (const Credential& candidate : options_.credentials)
        if (candidate.appKey == appKey)
            credential = &candidate;
    if (options_.unknownKeys.count(appKey))
        credential = nullptr;
    const std::string signature = request.get_param_value("_aop_signature");
    // A key in badSignatureKeys is refused even with a correct signature: SignatureInvalid, or
    // SignatureMissing when none was sent.
    const bool valid = credential != nullptr && !options_.badSignatureKeys.count(appKey) &&
                       UpperCase(text::HmacSha1Hex(credential->appSecret, base)) == signature;
    {
        std::lock_guard lock(mutex_);
        // Every request is recorded, refused ones included, before any delay.
        gatewayRequests_.push_back({apiName, appKey, request.get_param_value("offerId"), valid});
    }
    // The key is checked first, so an unknown key without a signature gets gw.AppKeyNotFound.
    if (credential == nullptr)
        return "gw.AppKeyNotFound";
    if (signature.empty())
        return "gw.SignatureMissing";
    return valid ? std::string() : "gw.SignatureInvalid";
}

void Marketplace::handleCurrentTime(const httplib::Request& request, httplib::Response& response) {
    const std::string refusal = refusalOf(request, "system.currentTime", kCurrentTimePath);
    delay();
    if (!refusal.empty()) {
        Refuse(response, refusal);
        return;
    }
    // Milliseconds, then the zone, in the gateway's form.
    const auto now = std::chrono::system_clock::now();
    // Adds 8 hours and formats as UTC, so the fields read as UTC+8. A UTC time of 12:00:05 gives
    // the digits 200005, then "000+0800"; the milliseconds are always 000.
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now) + 8 * 3600;
    std::tm utc8{};
    gmtime_r(&seconds, &utc8);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S000+0800", &utc8);
    response.set_content(std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<result>") +
                             text + "</result>",
                         "text/xml");
}

void Marketplace::handleGateway(const httplib::Request& request, httplib::Response& response) {
    const std::string appKey = request.matches[1];
    const std::string offerId = request.get_param_value("offerId");
    std::string refusal = refusalOf(request, "offer.get", kOfferPath);
    // The permission check runs only after key and signature pass, and only for offer.get.
    if (refusal.empty() && options_.aclDeclinedKeys.count(appKey))
        refusal = "gw.APIACLDecline";

    // Hanging comes before any refusal: such an offer waits even for a bad key, for at most 10
    // minutes, then gets 503.
    if (options_.hangingOffers.count(offerId)) {
        std::unique_lock lock(mutex_);
        ++hangingAnswers_;
        released_.wait_for(lock, std::chrono::minutes(10), [this] { return releasing_; });
        --hangingAnswers_;
        released_.notify_all();
        response.status = 503;
        return;
    }
    delay();
    if (!refusal.empty())
        Refuse(response, refusal);
    else if (options_.failingKeys.count(appKey))
        Refuse(response, "gw.QosAppFrequencyLimit");
    else if (options_.failingOffers.count(offerId))
        response.set_content(ErrorAnswer("500_002", "Offer not found"), "text/xml");
    else if (options_.drift)
        response.set_content(
            options_.drift->apply(offerId, OfferAnswer(offerId, request.get_header_value("Host"),
                                                       options_.secureHost)),
            "text/xml");
    else
        response.set_content(
            OfferAnswer(offerId, request.get_header_value("Host"), options_.secureHost),
            "text/xml");
}

void Marketplace::handlePicture(const httplib::Request& request, httplib::Response& response) {
    // The name after "pic/", with or without the leading "taobao/".
    const std::string name = request.matches[2];
    {
        std::lock_guard lock(mutex_);
        // Recorded before the failure checks, so failed fetches appear in pictureRequests too.
        pictureRequests_.push_back(request.path);
    }
    delay();
    // Pictures whose names ask for it fail: always, once, or with an HTML page instead.
    if (Contains(name, "fail-always")) {
        response.status = 404;
        return;
    }
    if (Contains(name, "fail-once")) {
        std::lock_guard lock(mutex_);
        // insert reports true only the first time a name is seen, so the first fetch of each such
        // name fails and its retries succeed.
        if (picturesFailedOnce_.insert(name).second) {
            response.status = 500;
            return;
        }
    }
    // Checked after the failure checks: a name with both "fail-once" and "html" first gets 500,
    // then this page.
    if (Contains(name, "html")) {
        response.set_content("<html><body>Not a picture</body></html>", "text/html");
        return;
    }
    std::string bytes = PictureBytes(name);
    // Pads with zero bytes up to pictureBytes; a longer picture is never cut.
    if (bytes.size() < options_.pictureBytes)
        bytes.resize(options_.pictureBytes, '\0');
    response.set_content(bytes, "application/octet-stream");
}

} // namespace simulator
