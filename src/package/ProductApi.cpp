/*
 * Maps each product operation to its setting value, its full name, its permission and the
 * parameter that names the product, and builds signed gateway form requests. ProductInfoCall and
 * PushProductsCall gather their parameters in a name-ordered map. SignedGatewayCall then signs the
 * path and the sorted parameters with ApiSignature, adds the signature, and percent-encodes every
 * pair into the body. The switches fall back to the legacy operation's values for an enum value
 * outside the four listed.
 */
#include "package/ProductApi.h"

#include "package/OfferRequest.h"
#include "text/Digest.h"

#include <nlohmann/json.hpp>

#include <chrono>

namespace package {
namespace {

constexpr std::string_view kProductNamespace = "com.alibaba.product";
constexpr std::string_view kPushNamespace = "com.alibaba.product.push";

// The parameter that names the product, per operation.
std::string_view ProductParameter(ProductApi api) {
    switch (api) {
    case ProductApi::ProductGet:
        return "productID";
    case ProductApi::CrossProductInfo:
        return "productId";
    case ProductApi::CpsMediaProductInfo:
        return "offerId";
    case ProductApi::OfferGet:
        // OfferGet has no parameter of its own here and shares the fallback "offerId".
        break;
    }
    return "offerId";
}

} // namespace

const std::vector<ProductApi>& AllProductApis() {
    static const std::vector<ProductApi> apis = {ProductApi::OfferGet, ProductApi::ProductGet,
                                                 ProductApi::CrossProductInfo,
                                                 ProductApi::CpsMediaProductInfo};
    return apis;
}

std::string_view ProductApiSetting(ProductApi api) {
    switch (api) {
    case ProductApi::OfferGet:
        return "offer.get";
    case ProductApi::ProductGet:
        return "product.get";
    case ProductApi::CrossProductInfo:
        return "cross.productInfo";
    case ProductApi::CpsMediaProductInfo:
        return "cpsMedia.productInfo";
    }
    return "offer.get";
}

// A linear search that compares the exact, case-sensitive setting text: "offer.get" parses to
// OfferGet, and an empty or unknown value parses to nothing.
std::optional<ProductApi> ParseProductApi(std::string_view setting) {
    for (ProductApi api : AllProductApis())
        if (ProductApiSetting(api) == setting)
            return api;
    return std::nullopt;
}

std::string_view ProductApiOperation(ProductApi api) {
    switch (api) {
    case ProductApi::OfferGet:
        return "offer.get";
    case ProductApi::ProductGet:
        return "alibaba.product.get";
    case ProductApi::CrossProductInfo:
        return "alibaba.cross.productInfo";
    case ProductApi::CpsMediaProductInfo:
        return "alibaba.cpsMedia.productInfo";
    }
    return "offer.get";
}

std::string ProductApiPermission(ProductApi api) {
    // The legacy operation's permission lies in a namespace of its own. Every other operation
    // becomes the product namespace, a colon and its full name, e.g.
    // "com.alibaba.product:alibaba.product.get".
    if (api == ProductApi::OfferGet)
        return "cn.alibaba.open:offer.get";
    return std::string(kProductNamespace) + ":" + std::string(ProductApiOperation(api));
}

std::string GatewayBase(const std::string& gatewayHost) {
    if (gatewayHost.rfind("http://", 0) == 0 || gatewayHost.rfind("https://", 0) == 0)
        return gatewayHost;
    return "https://" + gatewayHost;
}

std::string Param2Path(std::string_view apiNamespace, std::string_view name,
                       std::string_view appKey) {
    std::string path = "param2/1/";
    path += apiNamespace;
    path += '/';
    path += name;
    path += '/';
    path += appKey;
    return path;
}

std::string SignatureBase(const std::string& path, const ApiParameters& parameters) {
    std::string base = path;
    // Names and values are joined raw, without encoding. Path "param2/1/ns/n/k" with
    // {_aop_timestamp: "5", offerId: "7"} gives "param2/1/ns/n/k_aop_timestamp5offerId7", since
    // '_' sorts before the lower-case letters.
    for (const auto& [name, value] : parameters) // a std::map: ascending byte order of names
        base += name + value;
    return base;
}

GatewayCall SignedGatewayCall(const std::string& gatewayHost, std::string_view apiNamespace,
                              std::string_view name, const ApiCredential& credential,
                              ApiParameters parameters) {
    const std::string path = Param2Path(apiNamespace, name, credential.appKey);
    // The signature is taken before _aop_signature is added, so it never covers itself. It covers
    // the path with the app key as given, while the URL's path uses AppKeyInPath's form of the
    // key.
    const std::string signature =
        ApiSignature(credential.appSecret, SignatureBase(path, parameters));
    parameters["_aop_signature"] = signature;
    GatewayCall call;
    call.url = GatewayBase(gatewayHost) + "/openapi/" +
               Param2Path(apiNamespace, name, AppKeyInPath(credential.appKey));
    // The map's order places _aop_signature among the other parameters by its name; each name and
    // value is percent-encoded, and pairs are joined by '&'.
    for (const auto& [parameter, value] : parameters) {
        if (!call.body.empty())
            call.body += '&';
        call.body +=
            text::PercentEncodeUnreserved(parameter) + "=" + text::PercentEncodeUnreserved(value);
    }
    return call;
}

ApiParameters ProductInfoParameters(ProductApi api, const std::string& offerId,
                                    const std::string& timestampMs,
                                    const std::string& accessToken) {
    ApiParameters parameters;
    parameters[std::string(ProductParameter(api))] = offerId;
    // Only ProductGet carries the webSite parameter.
    if (api == ProductApi::ProductGet)
        parameters["webSite"] = "1688";
    parameters["_aop_timestamp"] = timestampMs;
    // Without a token the parameter is left out entirely rather than sent empty.
    if (!accessToken.empty())
        parameters["access_token"] = accessToken;
    return parameters;
}

GatewayCall ProductInfoCall(ProductApi api, const std::string& gatewayHost,
                            const std::string& offerId, const ApiCredential& credential,
                            const std::string& timestampMs, const std::string& accessToken) {
    return SignedGatewayCall(gatewayHost, kProductNamespace, ProductApiOperation(api), credential,
                             ProductInfoParameters(api, offerId, timestampMs, accessToken));
}

GatewayCall PushProductsCall(const std::string& gatewayHost,
                             const std::vector<std::string>& offerIds,
                             const ApiCredential& credential, const std::string& timestampMs,
                             const std::string& accessToken) {
    // A JSON array of numbers; an id that is not digits alone goes as a JSON string.
    std::string list = "[";
    for (const std::string& id : offerIds) {
        // An empty id does not count as digits, so it goes as an empty JSON string.
        const bool digits = !id.empty() && id.find_first_not_of("0123456789") == std::string::npos;
        // list.size() > 1 means something already follows the opening bracket: ids "12" and "a1"
        // give [12,"a1"], and no ids give [].
        list += (list.size() > 1 ? "," : "") + (digits ? id : nlohmann::json(id).dump());
    }
    list += "]";
    ApiParameters parameters = {{"productIdList", list}, {"_aop_timestamp", timestampMs}};
    if (!accessToken.empty())
        parameters["access_token"] = accessToken;
    return SignedGatewayCall(gatewayHost, kPushNamespace, "alibaba.cross.syncProductListPushed",
                             credential, std::move(parameters));
}

std::string TimestampMilliseconds() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // The count is written as plain decimal digits.
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

} // namespace package
