#pragma once
// The gateway's JSON product operations, answering every catalogue product with the data of its
// offer.get answer:
//
//   POST /openapi/param2/1/com.alibaba.product/alibaba.product.get/<appKey>          productID
//   POST /openapi/param2/1/com.alibaba.product/alibaba.cross.productInfo/<appKey>    productId
//   POST /openapi/param2/1/com.alibaba.product/alibaba.cpsMedia.productInfo/<appKey> offerId
//   POST /openapi/param2/1/com.alibaba.product.push/alibaba.cross.syncProductListPushed/<appKey>
//                                                         productIdList (a JSON array of ids)
//
// Each checks the key and the signature like offer.get, then the app's permission for the
// operation, then the member's access token; the distribution operation answers only products
// in the app's pushed list. Refusals by the gateway are JSON bodies {"error_code",
// "error_message"} with status 400 (401 for a token); an operation's own refusal is status 200
// with "success": false, "code" and "message".

#include "simulator/Marketplace.h"
#include "simulator/MemberAuthorisation.h"

#include <httplib.h>

#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace simulator {

struct ProductInfoOptions {
    // "KEY:OPERATION" for each operation an app may not call ("product.get",
    // "cross.productInfo", "cpsMedia.productInfo").
    std::set<std::string> declined;
    bool tokenRequired = true;      // the operations need the member's access token
    bool pushedListRequired = true; // cross.productInfo answers pushed products only
};

// A record of one request, for tests.
struct ProductInfoRequestRecord {
    std::string operation; // "alibaba.cross.productInfo", "alibaba.cross.syncProductListPushed"
    std::string appKey;
    std::string productId; // the product asked for, or the pushed list as sent
    std::string accessToken;
    bool signatureValid = false;
};

// The productInfo object (JSON text) of `offerId`, made from its offer.get answer: the same
// subject, description, prices, SKUs and pictures. Prices come as JSON strings, quantities and
// ids as JSON numbers.
std::string ProductInfoJson(const std::string& offerId, const std::string& host,
                            const std::string& secureHost = {});

class ProductInfoGateway {
public:
    // `market` gives the apps, the keys that are unknown, refused or failing and the failing
    // offers; `authorisation` checks the access tokens (none: no token is ever valid).
    ProductInfoGateway(MarketplaceOptions market, ProductInfoOptions options,
                       const MemberAuthorisation* authorisation);

    void registerRoutes(httplib::Server& server);

    std::vector<ProductInfoRequestRecord> requests() const;
    bool isPushed(const std::string& appKey, const std::string& productId) const;

private:
    void handleProduct(const httplib::Request& request, httplib::Response& response);
    void handlePush(const httplib::Request& request, httplib::Response& response);
    // The gateway's refusal code of the request (key, signature, permission, token), or empty.
    std::string refusalOf(const httplib::Request& request, const std::string& apiNamespace,
                          const std::string& operation, const std::string& setting,
                          const std::string& productId);

    const MarketplaceOptions market_;
    const ProductInfoOptions options_;
    const MemberAuthorisation* authorisation_;
    mutable std::mutex mutex_;
    std::set<std::string> pushed_; // "KEY:ID"
    std::vector<ProductInfoRequestRecord> requests_;
};

} // namespace simulator
