#include "package/OfferRequest.h"

#include "net/Fetch.h"
#include "package/GatewayAnswer.h"
#include "text/Digest.h"
#include "text/Gbk.h"

#include <cctype>

namespace package {

using namespace text::literals;

const char kOfferFieldList[] =
    "offerId,isPrivate,privateProperties,detailsUrl,type,tradeType,postCategryId,offerStatus,"
    "memberId,subject,details,qualityLevel,imageList,productFeatureList,isOfferSupportOnlineTrade,"
    "tradingType,isSupportMix,unit,priceUnit,amount,amountOnSale,saledCount,retailPrice,unitPrice,"
    "priceRanges,termOfferProcess,freightTemplateId,sendGoodsId,productUnitWeight,freightType,"
    "isSkuOffer,isSkuTradeSupported,skuArray,gmtCreate,gmtModified,gmtLastRepost,gmtApproved,"
    "gmtExpire,skuPics";

namespace {

constexpr char kOperationPath[] = "param2/1/cn.alibaba.open/offer.get/";

// Fetches the address for the next credential and loads the answer. False when the run was
// stopped while the request was under way.
bool FetchWithNextCredential(WorkerContext& ctx, const std::string& offerId) {
    const int position = NextCredentialPosition(ctx.credentialCursor, ctx.credentials.size());
    const ApiCredential& credential = ctx.credentials[static_cast<std::size_t>(position - 1)];
    const std::string body =
        net::TimedFetch(BuildOfferUrl(ctx.gatewayHost, offerId, credential),
                        ctx.fetchTimeoutSeconds, ctx.cancellation, ctx.connections);
    if (!ctx.host.safePoint())
        return false;
    ctx.document.load(body, true, true);
    if (ctx.aclRefusals != nullptr)
        ctx.aclRefusals->note(ctx.document);
    return true;
}

} // namespace

std::string SignatureBaseText(const std::string& offerId, const ApiCredential& credential) {
    std::string base = kOperationPath;
    base += credential.appKey;
    base += "_aop_responseFormat";
    base += "offerId";
    base += offerId;
    base += "returnFields";
    base += kOfferFieldList;
    return base;
}

std::string ApiSignature(std::string_view appSecret, std::string_view baseText) {
    std::string hex = text::HmacSha1Hex(appSecret, baseText);
    for (char& c : hex)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return hex;
}

std::string OfferSignature(const std::string& offerId, const ApiCredential& credential) {
    return ApiSignature(credential.appSecret, SignatureBaseText(offerId, credential));
}

std::string AppKeyInPath(std::string_view appKey) {
    std::string path;
    for (char c : appKey) {
        const bool unreserved = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                                (c >= 'a' && c <= 'z') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        if (unreserved)
            path += c;
        else
            path += text::PercentEncodeText(std::string_view(&c, 1));
    }
    return path;
}

std::string GatewayHostOnly(const std::string& gateway) {
    for (const char* scheme : {"http://", "https://"})
        if (gateway.rfind(scheme, 0) == 0)
            return gateway.substr(std::char_traits<char>::length(scheme));
    return gateway;
}

std::string BuildOfferUrl(const std::string& gatewayHost, const std::string& offerId,
                          const ApiCredential& credential) {
    std::string url = "http://";
    url += GatewayHostOnly(gatewayHost);
    url += "/openapi/";
    url += kOperationPath;
    url += AppKeyInPath(credential.appKey);
    url += "?offerId=";
    url += offerId;
    url += "&returnFields=";
    url += kOfferFieldList;
    url += "&_aop_responseFormat&_aop_signature=";
    url += OfferSignature(offerId, credential);
    return url;
}

int NextCredentialPosition(int& cursor, std::size_t count) {
    if (cursor == static_cast<int>(count))
        cursor = 0;
    return ++cursor;
}

bool RequestOffer(WorkerContext& ctx, const std::string& offerId) {
    ctx.retryCount = 0;
    const int count = static_cast<int>(ctx.credentials.size());
    if (count == 0) {
        // No credential to sign with: nothing is asked and the product yields no row.
        ctx.document.clear();
        return true;
    }
    const std::string thread = "线程："_gbk + std::to_string(ctx.threadNumber);
    const std::string product = std::to_string(ctx.productNumber);

    if (!FetchWithNextCredential(ctx, offerId))
        return false;
    while (!ctx.document.textAt(kErrorMessagePath).empty()) {
        ++ctx.retryCount;
        if (!FetchWithNextCredential(ctx, offerId))
            return false;
        ctx.host.log(thread + "  第"_gbk + product + "个宝贝下载失败！正在重试！\r\n"_gbk);
        if (ctx.retryCount < count)
            continue;
        if (!ctx.document.textAt(kErrorMessagePath).empty()) {
            ctx.credentialCursor = 0;
            ctx.host.log(
                thread + "  第"_gbk + product +
                "个宝贝下载失败！####################请联系工具开始页下方的在线客服！\r\n"_gbk);
        }
        break;
    }
    return true;
}

} // namespace package
