/*
 * Builds and sends the signed offer.get request for one product, and retries it across a worker's
 * credentials. BuildOfferUrl joins the operation path, the percent-encoded app key, the field list
 * and an upper-case HMAC-SHA1 signature over SignatureBaseText. RequestOffer calls
 * FetchWithNextCredential, which advances the worker's cursor, fetches, loads the body into
 * ctx.document and sets ctx.failure through FailureOfAnswer. The cursor lives in WorkerContext, so
 * rotation carries on from one product to the next.
 */
#include "package/OfferRequest.h"

#include "net/FetchRequest.h"
#include "net/TimedFetch.h"
#include "package/GatewayAnswer.h"
#include "package/OfferMapping.h"
#include "text/Digest.h"
#include "text/Gbk.h"

#include <cctype>

namespace package {

using namespace text::literals;

// Both the URL and the signed text append this unchanged, so any edit changes both alike.
const char kOfferFieldList[] =
    "offerId,isPrivate,privateProperties,detailsUrl,type,tradeType,postCategryId,offerStatus,"
    "memberId,subject,details,qualityLevel,imageList,productFeatureList,isOfferSupportOnlineTrade,"
    "tradingType,isSupportMix,unit,priceUnit,amount,amountOnSale,saledCount,retailPrice,unitPrice,"
    "priceRanges,termOfferProcess,freightTemplateId,sendGoodsId,productUnitWeight,freightType,"
    "isSkuOffer,isSkuTradeSupported,skuArray,gmtCreate,gmtModified,gmtLastRepost,gmtApproved,"
    "gmtExpire,skuPics";

namespace {

// Shared by the signature base and the URL path, so the signed path matches the requested one.
constexpr char kOperationPath[] = "param2/1/cn.alibaba.open/offer.get/";

// Why the answer just loaded gives no product; none when it may.
std::optional<ProductFailure> FailureOfAnswer(const WorkerContext& ctx,
                                              const net::FetchResult& result,
                                              const std::string& offerId) {
    // Checks run from the most basic: an incomplete transfer, then no parsed root, then a gateway
    // error text, then an answer about another offer. Only last comes an error status on an
    // otherwise readable answer.
    if (!result.completed)
        return FailureOfFetch(result.failure);
    const std::string status = "HTTP " + std::to_string(result.status);
    // With no root, a status of 400 or more is a server error; otherwise the body was empty or not
    // XML.
    if (ctx.document.root() == 0) {
        if (result.status >= 400)
            return ProductFailure{FailureCause::ServerError, status};
        return ProductFailure{FailureCause::Unreadable,
                              result.body.empty() ? "空答复"_gbk : "答复不是 XML"_gbk};
    }
    if (!ctx.document.textAt(kErrorMessagePath).empty()) {
        const GatewayError error = ReadGatewayError(ctx.document);
        std::string detail = error.code;
        if (!error.message.empty())
            detail += (detail.empty() ? "" : " ") + error.message;
        return ProductFailure{CauseOfGatewayCode(error.code), detail};
    }
    if (IsErrorAnswer(ctx.document, offerId))
        return ProductFailure{FailureCause::WrongAnswer,
                              "答复的是宝贝 "_gbk +
                                  ctx.document.textAt(std::string(kAnswerPrefix) + "/offerId")};
    if (result.status >= 400)
        return ProductFailure{FailureCause::ServerError, status};
    return std::nullopt;
}

// Fetches the address for the next credential and loads the answer; ctx.failure tells what
// the answer lacks. False when the run was stopped while the request was under way.
bool FetchWithNextCredential(WorkerContext& ctx, const std::string& offerId) {
    // Example: with 3 credentials and the cursor at 3, the cursor resets to 0 and becomes 1, so
    // credentials[0] is used.
    const int position = NextCredentialPosition(ctx.credentialCursor, ctx.credentials.size());
    const ApiCredential& credential = ctx.credentials[static_cast<std::size_t>(position - 1)];
    net::FetchRequest request;
    request.url = BuildOfferUrl(ctx.gatewayHost, offerId, credential);
    request.connections = ctx.connections;
    // Returns false only for a body that names a different offer id.
    request.answerCheck = [offerId](const std::string& body) {
        const std::string answered = AnsweredOfferId(body);
        return answered.empty() || answered == offerId;
    };
    const net::FetchResult result =
        net::TimedFetch(request, ctx.fetchTimeoutSeconds, ctx.cancellation);
    // A pause waits here; a stop ends the request before the body is loaded.
    if (!ctx.host.safePoint())
        return false;
    ctx.document.load(result.body, true, true);
    if (ctx.aclRefusals != nullptr)
        ctx.aclRefusals->note(ctx.document);
    ctx.failure = FailureOfAnswer(ctx, result, offerId);
    return true;
}

} // namespace

// The parameter names come in ascending byte order: _aop_responseFormat (no value), offerId,
// returnFields. An underscore sorts before lower-case letters.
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
    // Letters are raised to upper case byte by byte; digits stay as they are.
    std::string hex = text::HmacSha1Hex(appSecret, baseText);
    for (char& c : hex)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return hex;
}

std::string OfferSignature(const std::string& offerId, const ApiCredential& credential) {
    return ApiSignature(credential.appSecret, SignatureBaseText(offerId, credential));
}

std::string AppKeyInPath(std::string_view appKey) {
    return text::PercentEncodeUnreserved(appKey);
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

// An answer with neither an error text nor an offerId is not an error answer.
bool IsErrorAnswer(const xml::XmlDocument& answer, const std::string& offerId) {
    if (!answer.textAt(kErrorMessagePath).empty())
        return true;
    const std::string answered = answer.textAt(std::string(kAnswerPrefix) + "/offerId");
    return !answered.empty() && answered != offerId;
}

// Takes the text up to the next '<' after the first <offerId>, trimming spaces, CR and LF at both
// ends. For example, "<offerId> 123\r\n</offerId>" gives "123".
std::string AnsweredOfferId(std::string_view body) {
    constexpr std::string_view open = "<offerId>";
    const std::size_t start = body.find(open);
    if (start == std::string_view::npos)
        return {};
    const std::size_t from = start + open.size();
    const std::size_t end = body.find('<', from);
    if (end == std::string_view::npos)
        return {};
    std::string id(body.substr(from, end - from));
    while (!id.empty() && (id.back() == ' ' || id.back() == '\r' || id.back() == '\n'))
        id.pop_back();
    while (!id.empty() && (id.front() == ' ' || id.front() == '\r' || id.front() == '\n'))
        id.erase(id.begin());
    return id;
}

// Returns 1 to count when the cursor starts between 0 and count; RequestOffer calls it only with
// count > 0.
int NextCredentialPosition(int& cursor, std::size_t count) {
    if (cursor == static_cast<int>(count))
        cursor = 0;
    return ++cursor;
}

bool RequestOffer(WorkerContext& ctx, const std::string& offerId) {
    // retryCount and failure belong to one product, so they are reset before its first fetch.
    ctx.retryCount = 0;
    ctx.failure.reset();
    const int count = static_cast<int>(ctx.credentials.size());
    if (count == 0) {
        // No credential to sign with: nothing is asked and the product yields no row.
        ctx.document.clear();
        ctx.failure = ProductFailure{FailureCause::KeyRefused, "没有应用密钥"_gbk};
        return true;
    }
    const std::string thread = "线程："_gbk + std::to_string(ctx.threadNumber);
    const std::string product = std::to_string(ctx.productNumber);

    if (!FetchWithNextCredential(ctx, offerId))
        return false;
    while (IsErrorAnswer(ctx.document, offerId)) {
        ++ctx.retryCount;
        if (!FetchWithNextCredential(ctx, offerId))
            return false;
        // Logged after each retry fetch, whatever that fetch returned.
        ctx.host.log(thread + "  第"_gbk + product + "个宝贝下载失败！正在重试！\r\n"_gbk);
        // With 3 credentials, at most four fetches are made, the first plus three retries, so one
        // credential is asked twice. A still-wrong last answer resets the cursor, so the next
        // product starts from the first credential.
        if (ctx.retryCount < count)
            continue;
        if (IsErrorAnswer(ctx.document, offerId)) {
            ctx.credentialCursor = 0;
            ctx.host.log(
                thread + "  第"_gbk + product +
                "个宝贝下载失败！####################请联系工具开始页下方的在线客服！\r\n"_gbk);
        }
        break;
    }
    // True even when ctx.failure is set; false only comes from a stop.
    return true;
}

} // namespace package
