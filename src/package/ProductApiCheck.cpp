/*
 * Probes, for each app key, whether each product operation answers for a sample product, turns the
 * answers into verdicts and chooses which operation to offer. TestAppKeys runs the legacy key
 * check and then CheckProductApis for each key. That posts one signed request per JSON operation
 * and classifies each answer with VerdictOfAnswer. Each key's checks follow the order of
 * AllProductApis, which FirstUsableApi relies on when it compares keys position by position.
 * ApiCheckRows and ApiCheckTable lay out the results with GBK captions.
 */
#include "package/ProductApiCheck.h"

#include "net/Cancellation.h"
#include "net/FormPost.h"
#include "package/GatewayAdvice.h"
#include "package/GatewayAnswer.h"
#include "package/MemberTokenKeeper.h"
#include "package/ProductInfoAnswer.h"
#include "text/Gbk.h"

#include <memory>

namespace package {

using namespace text::literals;

namespace {

// A product missing from the pushed list still counts as working, matching its caption, which says
// the product is added when the package is made.
bool Works(ApiVerdict verdict) {
    return verdict == ApiVerdict::Usable || verdict == ApiVerdict::NotInPushedList;
}

ApiCheck LegacyCheck(const KeyCheck& check) {
    // The result starts as Refused with the key check's code kept; any verdict not listed below
    // stays Refused.
    ApiCheck result{ProductApi::OfferGet, ApiVerdict::Refused, check.code};
    switch (check.verdict) {
    case CheckVerdict::Usable:
        result.verdict = ApiVerdict::Usable;
        break;
    case CheckVerdict::PermissionMissing:
        result.verdict = ApiVerdict::PermissionMissing;
        break;
    case CheckVerdict::Unreachable:
    // A cancelled key check is shown as no answer, not as a refusal.
    case CheckVerdict::Cancelled:
        result.verdict = ApiVerdict::Unreachable;
        break;
    default:
        break;
    }
    return result;
}

bool Cancelled(const KeyCheckOptions& options) {
    return options.cancellation != nullptr && options.cancellation->cancelled();
}

} // namespace

ApiVerdict VerdictOfAnswer(int status, const std::string& body, const std::string& offerId,
                           std::string& code) {
    const ProductInfoAnswer answer = ReadProductInfoAnswer(status, body, offerId);
    code = answer.code;
    if (answer.kind == ProductInfoAnswer::Kind::Product)
        return ApiVerdict::Usable;
    if (answer.kind == ProductInfoAnswer::Kind::NoAnswer)
        return ApiVerdict::Unreachable;
    // The order settles overlapping cases: a permission decline wins over a token refusal, which
    // wins over a not-pushed refusal.
    if (answer.code == kAclDeclineCode)
        return ApiVerdict::PermissionMissing;
    if (IsTokenRefusal(answer.code, answer.message))
        return ApiVerdict::AuthorisationNeeded;
    if (IsNotPushedRefusal(answer.code, answer.message))
        return ApiVerdict::NotInPushedList;
    return ApiVerdict::Refused;
}

KeyApiChecks CheckProductApis(const ApiCredential& credential, const KeyCheckOptions& options,
                              AccessTokenSource* tokens, const KeyCheck* legacy) {
    KeyApiChecks key{credential.appKey, {}};
    bool answered = true;
    for (ProductApi api : AllProductApis()) {
        // TestAppKeys passes in its own key check so the key is not checked twice; without one,
        // CheckAppKey runs here.
        if (api == ProductApi::OfferGet) {
            key.checks.push_back(
                LegacyCheck(legacy != nullptr ? *legacy : CheckAppKey(credential, options)));
            // When the legacy operation got no answer, each later operation is recorded as
            // Unreachable without sending a request.
            answered = key.checks.back().verdict != ApiVerdict::Unreachable;
            continue;
        }
        if (!answered || Cancelled(options)) {
            key.checks.push_back({api, ApiVerdict::Unreachable, {}});
            continue;
        }
        const std::string token =
            tokens != nullptr ? tokens->accessToken(credential.appKey) : std::string();
        const GatewayCall call = ProductInfoCall(api, options.gatewayHost, options.offerId,
                                                 credential, TimestampMilliseconds(), token);
        const net::FormPostResult result =
            net::FormPost(call.url, call.body, options.timeoutSeconds, options.cancellation);
        ApiCheck check{api, ApiVerdict::Unreachable, {}};
        // A request that got no answer is classified with status 0 and whatever body it holds.
        check.verdict = VerdictOfAnswer(result.answered ? static_cast<int>(result.status) : 0,
                                        result.body, options.offerId, check.code);
        key.checks.push_back(std::move(check));
    }
    return key;
}

std::string ApiVerdictCaption(const ApiCheck& check) {
    switch (check.verdict) {
    case ApiVerdict::Usable:
        return "可以使用"_gbk;
    case ApiVerdict::PermissionMissing:
        return "缺少权限：请申请 "_gbk + ProductApiPermission(check.api);
    case ApiVerdict::AuthorisationNeeded:
        return "需要会员授权：请点 授权"_gbk;
    case ApiVerdict::NotInPushedList:
        return "可以使用（宝贝不在铺货列表中，生成数据包时自动加入）"_gbk;
    case ApiVerdict::Refused:
        // The refusal's code, when there is one, follows the caption.
        return "被拒绝 "_gbk + (check.code.empty() ? "" : check.code);
    case ApiVerdict::Unreachable:
        return "没有答复"_gbk;
    }
    return {};
}

std::optional<ProductApi> FirstUsableApi(const std::vector<KeyApiChecks>& keys) {
    if (keys.empty())
        return std::nullopt;
    for (std::size_t i = 0; i < AllProductApis().size(); ++i) {
        bool everyKey = true;
        for (const KeyApiChecks& key : keys)
            everyKey = everyKey && i < key.checks.size() && Works(key.checks[i].verdict);
        if (everyKey)
            return AllProductApis()[i];
    }
    return std::nullopt;
}

std::optional<ProductApi> ProductApiToOffer(const std::vector<KeyApiChecks>& keys,
                                            std::string_view current) {
    const std::optional<ProductApi> usable = FirstUsableApi(keys);
    // An unknown or empty current setting counts as offer.get, so a usable offer.get is not
    // offered as a change.
    if (!usable || *usable == ParseProductApi(current).value_or(ProductApi::OfferGet))
        return std::nullopt;
    return usable;
}

std::vector<std::vector<std::string>> ApiCheckRows(const std::vector<KeyApiChecks>& keys) {
    // The header row comes first, then one row per key and operation, e.g. two keys give nine
    // rows.
    std::vector<std::vector<std::string>> rows{{"AppKey", "接口（product_api）"_gbk, "结果"_gbk}};
    for (const KeyApiChecks& key : keys)
        for (const ApiCheck& check : key.checks)
            rows.push_back(
                {key.appKey, std::string(ProductApiSetting(check.api)), ApiVerdictCaption(check)});
    return rows;
}

std::string ApiCheckTable(const std::vector<KeyApiChecks>& keys) {
    std::string table;
    for (const std::vector<std::string>& row : ApiCheckRows(keys)) {
        for (std::size_t cell = 0; cell < row.size(); ++cell)
            table += (cell == 0 ? "" : "\t") + row[cell];
        table += "\n";
    }
    return table;
}

std::vector<KeyTest> TestAppKeys(const ApiCredentialList& credentials,
                                 const KeyCheckOptions& options, const std::string& tokenFile,
                                 const KeyTestReport& report) {
    std::unique_ptr<MemberTokenKeeper> tokens;
    // Without a token file no keeper is made, and every request goes without a member token.
    if (!tokenFile.empty()) {
        MemberTokenKeeperOptions tokenOptions;
        tokenOptions.tokenFile = tokenFile;
        tokenOptions.gatewayHost = options.gatewayHost;
        tokenOptions.credentials = credentials;
        tokenOptions.timeoutSeconds = options.timeoutSeconds;
        tokens = std::make_unique<MemberTokenKeeper>(std::move(tokenOptions));
    }
    std::vector<KeyTest> tests;
    for (std::size_t index = 0; index < credentials.size(); ++index) {
        if (Cancelled(options))
            break;
        KeyTest test;
        test.key = CheckAppKey(credentials[index], options);
        test.apis = CheckProductApis(credentials[index], options, tokens.get(), &test.key);
        // A cancellation seen after a key's checks drops that key: it is neither reported nor
        // kept.
        if (Cancelled(options))
            break;
        // report sees each kept key with its index in credentials, before the key is stored.
        if (report)
            report(index, test);
        tests.push_back(std::move(test));
    }
    return tests;
}

} // namespace package
