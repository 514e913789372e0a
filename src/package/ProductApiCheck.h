#pragma once
// Which of the product operations an app key may call: the test product asked for with each
// of them, the answers read into one verdict per operation, so the shop owner can see what to
// apply for and switch to an operation that works.

#include "package/AccessTokenSource.h"
#include "package/CredentialCheck.h"
#include "package/ProductApi.h"

#include <optional>
#include <string>
#include <vector>

namespace package {

enum class ApiVerdict {
    Usable,
    PermissionMissing,   // the app must apply for the operation
    AuthorisationNeeded, // the member must authorise the app (授权)
    NotInPushedList,     // usable: a run puts each product into the pushed list first
    Refused,             // another refusal: the key, the signature, a limit (see code)
    Unreachable,         // no answer
};

struct ApiCheck {
    ProductApi api = ProductApi::OfferGet;
    ApiVerdict verdict = ApiVerdict::Unreachable;
    std::string code; // the gateway's code, when it gave one
};

struct KeyApiChecks {
    std::string appKey;
    std::vector<ApiCheck> checks; // one per operation, in the order of AllProductApis()
};

// One verdict from an answer of a JSON operation.
ApiVerdict VerdictOfAnswer(int status, const std::string& body, const std::string& offerId,
                           std::string& code);

// The four operations tried with the test product of `options`, with the member's token of
// `tokens` when there is one. `legacy`: the key's check of offer.get already made, which is not
// asked again.
KeyApiChecks CheckProductApis(const ApiCredential& credential, const KeyCheckOptions& options,
                              AccessTokenSource* tokens, const KeyCheck* legacy = nullptr);

// The short text of a verdict (GBK): "可以使用", "需申请权限 com.alibaba.product:...", ...
std::string ApiVerdictCaption(const ApiCheck& check);

// The first operation that works for every key, in the order of AllProductApis(); a product
// outside the pushed list counts as working.
std::optional<ProductApi> FirstUsableApi(const std::vector<KeyApiChecks>& keys);

// The table (GBK, lines ending in "\n"): a heading, then one line per key and operation.
std::string ApiCheckTable(const std::vector<KeyApiChecks>& keys);

} // namespace package
