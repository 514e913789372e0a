#pragma once
// The operations that fetch one product's record, chosen by SERVER/product_api, and the signed
// form request of the three JSON ones.
//
// The JSON operations are POSTed to <gateway>/openapi/param2/1/<namespace>/<name>/<appKey> with
// a form body: the operation's parameters, _aop_timestamp (milliseconds), access_token when the
// member's authorisation is held, and _aop_signature, the gateway's HMAC-SHA1 signature of the
// path from "param2" on followed by every other parameter's name and value in ascending order
// of the names.

#include "package/WorkerContext.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace package {

enum class ProductApi {
    OfferGet,            // cn.alibaba.open/offer.get, XML: the legacy operation
    ProductGet,          // a member's own products
    CrossProductInfo,    // the distribution solution's apps; the product must be pushed first
    CpsMediaProductInfo, // media (CPS) apps
};

// Every operation, the legacy one first.
const std::vector<ProductApi>& AllProductApis();

// The setting's value of an operation ("cross.productInfo") and back; nothing for an unknown one.
std::string_view ProductApiSetting(ProductApi api);
std::optional<ProductApi> ParseProductApi(std::string_view setting);

// The operation as the platform's console names its permission: "namespace:name".
std::string ProductApiPermission(ProductApi api);

// The operation's full name as records and logs show it ("alibaba.cross.productInfo").
std::string_view ProductApiOperation(ProductApi api);

using ApiParameters = std::map<std::string, std::string>;

// A signed request of the gateway, ready to send.
struct GatewayCall {
    std::string url;  // scheme, gateway, "/openapi/", the path with the app key
    std::string body; // the form body, signature included
};

// The gateway's address: the host as it stands when it names a scheme ("http://127.0.0.1:80"),
// else "https://" and the host.
std::string GatewayBase(const std::string& gatewayHost);

// "param2/1/<ns>/<name>/" + the app key: what the signature begins with.
std::string Param2Path(std::string_view apiNamespace, std::string_view name,
                       std::string_view appKey);

// The path followed by every parameter's name and value, in ascending order of the names.
std::string SignatureBase(const std::string& path, const ApiParameters& parameters);

// `parameters` signed under the credential's secret (a timestamp and token already among them)
// and form-encoded, to be POSTed to the operation's address.
GatewayCall SignedGatewayCall(const std::string& gatewayHost, std::string_view apiNamespace,
                              std::string_view name, const ApiCredential& credential,
                              ApiParameters parameters);

// The parameters of fetching `offerId` with a JSON operation, with the timestamp and, when not
// empty, the member's access token.
ApiParameters ProductInfoParameters(ProductApi api, const std::string& offerId,
                                    const std::string& timestampMs, const std::string& accessToken);

// The signed request of fetching `offerId` with a JSON operation.
GatewayCall ProductInfoCall(ProductApi api, const std::string& gatewayHost,
                            const std::string& offerId, const ApiCredential& credential,
                            const std::string& timestampMs, const std::string& accessToken);

// The distribution operation's request that puts `offerIds` into the app's pushed list.
GatewayCall PushProductsCall(const std::string& gatewayHost,
                             const std::vector<std::string>& offerIds,
                             const ApiCredential& credential, const std::string& timestampMs,
                             const std::string& accessToken);

// Milliseconds since the epoch, as the gateway's _aop_timestamp.
std::string TimestampMilliseconds();

} // namespace package
