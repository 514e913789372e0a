#pragma once
// Which of the product operations an app key may call: the test product asked for with each
// of them, the answers read into one verdict per operation, so the shop owner can see what to
// apply for and switch to an operation that works.

#include "package/AccessTokenSource.h"
#include "package/CredentialCheck.h"
#include "package/ProductApi.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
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
// asked again. When the gateway gave no answer to that check (or the check was cancelled), the
// JSON operations are not asked either: they go to the same gateway, and each would only wait out
// its own time-out.
KeyApiChecks CheckProductApis(const ApiCredential& credential, const KeyCheckOptions& options,
                              AccessTokenSource* tokens, const KeyCheck* legacy = nullptr);

// The short text of a verdict (GBK): "可以使用", "需申请权限 com.alibaba.product:...", ...
std::string ApiVerdictCaption(const ApiCheck& check);

// The first operation that works for every key, in the order of AllProductApis(); a product
// outside the pushed list counts as working.
std::optional<ProductApi> FirstUsableApi(const std::vector<KeyApiChecks>& keys);

// The operation to offer in place of the setting `current` (SERVER/product_api): the first one
// that works for every key, when that is not the one in use already.
std::optional<ProductApi> ProductApiToOffer(const std::vector<KeyApiChecks>& keys,
                                            std::string_view current);

// The table's cells (GBK): the heading ("AppKey", "接口（product_api）", "结果"), then one row per
// key and operation.
std::vector<std::vector<std::string>> ApiCheckRows(const std::vector<KeyApiChecks>& keys);

// The same table as text (lines ending in "\n", cells separated by tabs).
std::string ApiCheckTable(const std::vector<KeyApiChecks>& keys);

// One key as 测试 and `credentials test` try it: the key itself (CheckAppKey), then the four
// product operations.
struct KeyTest {
    KeyCheck key;
    KeyApiChecks apis;
};

using KeyTestReport = std::function<void(std::size_t index, const KeyTest& test)>;

// Every key of `credentials` tried one after the other with the options' test product, each
// handed to `report` (when given) as soon as it is known. The member's tokens are read from
// `tokenFile` (MemberTokenFilePath of the options file; empty: none are sent) and refreshed
// there when they are about to expire. A cancelled test (options.cancellation) ends after the
// key under way, which is not reported.
std::vector<KeyTest> TestAppKeys(const ApiCredentialList& credentials,
                                 const KeyCheckOptions& options, const std::string& tokenFile,
                                 const KeyTestReport& report = {});

} // namespace package
