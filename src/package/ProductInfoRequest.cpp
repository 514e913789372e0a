/*
 * Fetches one product through a JSON operation. RequestProductInfo takes credentials in turn
 * through NextCredentialPosition and hands each one to TryWithCredential. TryWithCredential makes
 * the request with FetchProductInfoOnce and, with that same credential, renews a refused member
 * token or pushes a product missing from the pushed list. The pushed flag lasts for the whole
 * product, so the push happens at most once. ctx.host.safePoint is checked after each request, and
 * when it returns false the product ends with false.
 */
#include "package/ProductInfoRequest.h"

#include "net/FormPost.h"
#include "package/AccessTokenSource.h"
#include "package/GatewayAdvice.h"
#include "package/OfferRequest.h"
#include "text/Gbk.h"

namespace package {

using namespace text::literals;

namespace {

std::string ThreadText(const WorkerContext& ctx) {
    return "线程："_gbk + std::to_string(ctx.threadNumber);
}

// Puts the product into the app's pushed list; what the gateway says to it is not read, the
// next try tells.
bool PushProduct(WorkerContext& ctx, const std::string& offerId, const ApiCredential& credential) {
    const std::string token =
        ctx.tokens != nullptr ? ctx.tokens->accessToken(credential.appKey) : std::string();
    const GatewayCall call =
        PushProductsCall(ctx.gatewayHost, {offerId}, credential, TimestampMilliseconds(), token);
    // The reply is dropped; only the safe point decides whether the run goes on.
    net::FormPost(call.url, call.body, ctx.fetchTimeoutSeconds, ctx.cancellation, ctx.connections);
    return ctx.host.safePoint();
}

// One try with the credential, then at most one more with it after each mend that applies.
bool TryWithCredential(WorkerContext& ctx, const std::string& offerId,
                       const ApiCredential& credential, ProductInfoAnswer& answer, bool& pushed) {
    std::string token;
    if (!FetchProductInfoOnce(ctx, offerId, credential, answer, token))
        return false;
    // Renewal happens only when a token was actually sent, the answer reads as a token refusal,
    // and renewAfterRefusal succeeds. The second request then overwrites the first answer.
    if (answer.isError() && !token.empty() && ctx.tokens != nullptr &&
        IsTokenRefusal(answer.code, answer.message) &&
        ctx.tokens->renewAfterRefusal(credential.appKey, token) &&
        !FetchProductInfoOnce(ctx, offerId, credential, answer, token))
        return false;
    // Only CrossProductInfo pushes, and `pushed` is shared across credentials, so a product is
    // pushed once even when the try after the push fails again.
    if (answer.isError() && ctx.productApi == ProductApi::CrossProductInfo && !pushed &&
        IsNotPushedRefusal(answer.code, answer.message)) {
        pushed = true;
        ctx.host.log(ThreadText(ctx) + "  第"_gbk + std::to_string(ctx.productNumber) +
                     "个宝贝不在铺货列表中，正在加入铺货列表后重试！\r\n"_gbk);
        if (!PushProduct(ctx, offerId, credential) ||
            !FetchProductInfoOnce(ctx, offerId, credential, answer, token))
            return false;
    }
    return true;
}

} // namespace

bool FetchProductInfoOnce(WorkerContext& ctx, const std::string& offerId,
                          const ApiCredential& credential, ProductInfoAnswer& answer,
                          std::string& tokenUsed) {
    tokenUsed = ctx.tokens != nullptr ? ctx.tokens->accessToken(credential.appKey) : std::string();
    const GatewayCall call = ProductInfoCall(ctx.productApi, ctx.gatewayHost, offerId, credential,
                                             TimestampMilliseconds(), tokenUsed);
    const net::FormPostResult result = net::FormPost(call.url, call.body, ctx.fetchTimeoutSeconds,
                                                     ctx.cancellation, ctx.connections);
    if (!ctx.host.safePoint())
        return false;
    // An unanswered request is passed as status 0, so with an empty body it becomes NoAnswer
    // rather than an Error.
    answer = ReadProductInfoAnswer(result.answered ? static_cast<int>(result.status) : 0,
                                   result.body, offerId);
    return true;
}

std::string GaveUpAdviceLine(int threadNumber, int productNumber, const ProductInfoAnswer& answer,
                             ProductApi api) {
    // The gateway's code goes in as it came, while the UTF-8 message is converted to GBK before it
    // joins the line.
    std::string line = "线程："_gbk + std::to_string(threadNumber) + "  第"_gbk +
                       std::to_string(productNumber) + "个宝贝 开放平台答复："_gbk +
                       (answer.code.empty() ? "（无代码）"_gbk : answer.code);
    if (!answer.message.empty())
        line += " " + text::Utf8ToGbk(answer.message);
    const std::string advice = GatewayCodeAdvice(answer.code, answer.message, api);
    if (!advice.empty())
        line += "。"_gbk + advice;
    return line + "\r\n";
}

bool RequestProductInfo(WorkerContext& ctx, const std::string& offerId) {
    ctx.retryCount = 0;
    ctx.productInfo.reset();
    const int count = static_cast<int>(ctx.credentials.size());
    if (count == 0)
        return true; // nothing to sign with: nothing is asked and the product yields no row
    const std::string thread = ThreadText(ctx);
    const std::string product = std::to_string(ctx.productNumber);
    // Positions from NextCredentialPosition are taken as starting at 1, hence the minus one. The
    // cursor lives in ctx, so the rotation carries over from product to product.
    const auto nextCredential = [&ctx]() -> const ApiCredential& {
        const int position = NextCredentialPosition(ctx.credentialCursor, ctx.credentials.size());
        return ctx.credentials[static_cast<std::size_t>(position - 1)];
    };

    ProductInfoAnswer answer;
    bool pushed = false;
    if (!TryWithCredential(ctx, offerId, nextCredential(), answer, pushed))
        return false;
    // A NoAnswer is not an error, so it ends the loop without a retry and leaves ctx.productInfo
    // empty.
    while (answer.isError()) {
        ++ctx.retryCount;
        if (!TryWithCredential(ctx, offerId, nextCredential(), answer, pushed))
            return false;
        ctx.host.log(thread + "  第"_gbk + product + "个宝贝下载失败！正在重试！\r\n"_gbk);
        // The first try is not counted. With credentials A and B the tries go A, B, A, and the
        // third sets retryCount to 2 and gives up.
        if (ctx.retryCount < count)
            continue;
        if (answer.isError()) {
            // After giving up, the cursor goes back to 0, so the next product starts its rotation
            // anew.
            ctx.credentialCursor = 0;
            ctx.host.log(
                thread + "  第"_gbk + product +
                "个宝贝下载失败！####################请联系工具开始页下方的在线客服！\r\n"_gbk);
            ctx.host.log(
                GaveUpAdviceLine(ctx.threadNumber, ctx.productNumber, answer, ctx.productApi));
        }
        break;
    }
    if (answer.kind == ProductInfoAnswer::Kind::Product)
        ctx.productInfo = answer.product;
    return true;
}

} // namespace package
