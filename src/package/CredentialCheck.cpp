/*
 * Tests one app key and secret against the gateway with two signed requests and turns the answers
 * into a verdict with a GBK explanation. Ask sends one request through TimedFetch with the
 * options' time-out and cancellation. It records whether an answer came, its HTTP status and the
 * gateway error read from its body. Refusal classifies an answer: cancellation first, then no
 * answer, then known gateway codes, then any other "gw." code, then a non-200 status without a
 * code. Only an answer that passes all of these lets CheckAppKey go on to the offer request or to
 * the usable verdict.
 */
#include "package/CredentialCheck.h"

#include "net/Cancellation.h"
#include "net/TimedFetch.h"
#include "package/GatewayAnswer.h"
#include "package/OfferRequest.h"
#include "text/Gbk.h"

#include <cstdlib>
#include <optional>

namespace package {

using namespace text::literals;

namespace {

constexpr char kCurrentTimePath[] = "param2/1/system/currentTime/";

// One answer of the gateway, or none.
struct Answer {
    bool came = false;
    int status = 0;
    GatewayError error;
};

int StatusOf(const std::string& headers) {
    // "HTTP/1.1 200 OK": the number after the first space.
    const std::size_t space = headers.find(' ');
    // atoi stops at the first non-digit, so "HTTP/1.1 404 Not Found" gives 404; text without a
    // space gives 0, which later counts as non-200.
    return space == std::string::npos ? 0 : std::atoi(headers.c_str() + space + 1);
}

Answer Ask(const std::string& url, const KeyCheckOptions& options) {
    net::FetchRequest request;
    request.url = url;
    request.wantHeaders = true;
    net::FetchResult result =
        net::TimedFetch(request, options.timeoutSeconds, options.cancellation);
    Answer answer;
    // A fetch that did not complete (time-out, error or cancellation) leaves came false and status
    // 0.
    if (!result.completed)
        return answer;
    answer.came = true;
    answer.status = StatusOf(result.headers);
    answer.error = ReadGatewayError(result.body);
    return answer;
}

KeyCheck Verdict(const ApiCredential& credential, CheckVerdict verdict, std::string code,
                 std::string explanation) {
    return {credential.appKey, verdict, std::move(code), std::move(explanation)};
}

// The verdict of an answer that did not pass, or nothing when it passed.
std::optional<KeyCheck> Refusal(const ApiCredential& credential, const Answer& answer,
                                const KeyCheckOptions& options) {
    // Cancellation is checked before came, so a request aborted by cancel() reports Cancelled
    // rather than Unreachable.
    if (options.cancellation != nullptr && options.cancellation->cancelled())
        return Verdict(credential, CheckVerdict::Cancelled, "", "测试已取消。"_gbk);
    const std::string host = text::Utf8ToGbk(options.gatewayHost);
    if (!answer.came)
        return Verdict(credential, CheckVerdict::Unreachable, "",
                       "连不上开放平台网关 "_gbk + host + "，或它在 "_gbk +
                           std::to_string(net::TimedFetchTimeout(options.timeoutSeconds).count()) +
                           " 秒内没有回答：请检查网络连接和设置中的网关地址。"_gbk);
    const std::string& code = answer.error.code;
    const std::string shown = "（"_gbk + code + "）"_gbk;
    // Checked first among the codes: this refusal means the key and signature were accepted.
    if (code == kAclDeclineCode)
        return Verdict(
            credential, CheckVerdict::PermissionMissing, code,
            "AppKey 和签名都正确，但本应用还没有读取商品详情的权限"_gbk + shown +
                "。这不是程序的故障：请登录 1688 开放平台，在 我的应用 → 接口权限 "
                "中为本应用申请 cn.alibaba.open:offer.get 接口的权限，获批后即可使用。"_gbk);
    if (code == kUnknownKeyCode || code == kMissingKeyCode)
        return Verdict(credential, CheckVerdict::UnknownKey, code,
                       "开放平台不认识这个 AppKey"_gbk + shown +
                           "：请核对 AppKey 是否抄错，或这个应用是否已被停用。"_gbk);
    if (code == kBadSignatureCode || code == kMissingSignatureCode)
        return Verdict(
            credential, CheckVerdict::WrongSignature, code,
            "签名不对"_gbk + shown +
                "：开放平台认识这个 AppKey，但 AppSecret 与它不配，请核对 AppSecret。"_gbk);
    if (code == kUnsupportedCode)
        return Verdict(credential, CheckVerdict::UnsupportedInterface, code,
                       "网关不支持所请求的接口"_gbk + shown +
                           "：请检查设置中的网关地址是否是 1688 开放平台的网关。"_gbk);
    // rfind at position 0 is a prefix test: any other "gw." code is Refused, with the gateway's
    // own message.
    if (code.rfind("gw.", 0) == 0)
        return Verdict(credential, CheckVerdict::Refused, code,
                       "开放平台拒绝了请求"_gbk + shown + "："_gbk + answer.error.message);
    // A code outside "gw." passes whatever the status, as does a 200 answer without a code.
    if (code.empty() && answer.status != 200) {
        const std::string status = "HTTP " + std::to_string(answer.status);
        return Verdict(credential, CheckVerdict::NotTheGateway, status,
                       "网关地址 "_gbk + host + " 的回答不是开放平台的回答（"_gbk + status +
                           "）：请检查设置中的网关地址。"_gbk);
    }
    return std::nullopt;
}

} // namespace

std::string CurrentTimeUrl(const std::string& gatewayHost, const ApiCredential& credential) {
    // The signature covers the path without "/openapi/" and with the key as given, while the
    // address carries AppKeyInPath of the key.
    const std::string base = kCurrentTimePath + credential.appKey;
    return "http://" + GatewayHostOnly(gatewayHost) + "/openapi/" + kCurrentTimePath +
           AppKeyInPath(credential.appKey) +
           "?_aop_signature=" + ApiSignature(credential.appSecret, base);
}

KeyCheck CheckAppKey(const ApiCredential& credential, const KeyCheckOptions& options) {
    // currentTime needs no permission, so a refusal here concerns the key or signature alone.
    const Answer time = Ask(CurrentTimeUrl(options.gatewayHost, credential), options);
    if (auto refused = Refusal(credential, time, options))
        return *refused;
    // Reached only when the first answer passed.
    const Answer offer =
        Ask(BuildOfferUrl(options.gatewayHost, options.offerId, credential), options);
    if (auto refused = Refusal(credential, offer, options))
        return *refused;
    std::string explanation = "可以使用：AppKey 和签名都正确，本应用可以读取商品详情。"_gbk;
    // Past the gateway, the offer itself may be refused (an id that does not exist): the
    // permission is there all the same.
    if (!offer.error.code.empty() || !offer.error.message.empty())
        explanation +=
            "（所试商品 "_gbk + options.offerId + " 的回答："_gbk + offer.error.message + "）"_gbk;
    return Verdict(credential, CheckVerdict::Usable, "", explanation);
}

std::string VerdictCaption(CheckVerdict verdict) {
    switch (verdict) {
    case CheckVerdict::Usable:
        return "可以使用"_gbk;
    case CheckVerdict::PermissionMissing:
        return "需申请接口权限"_gbk;
    case CheckVerdict::UnknownKey:
        return "AppKey 不存在"_gbk;
    case CheckVerdict::WrongSignature:
        return "AppSecret 不对"_gbk;
    case CheckVerdict::UnsupportedInterface:
        return "接口不支持"_gbk;
    case CheckVerdict::Refused:
        return "被拒绝"_gbk;
    case CheckVerdict::NotTheGateway:
        return "网关地址不对"_gbk;
    case CheckVerdict::Unreachable:
        return "连不上网关"_gbk;
    case CheckVerdict::Cancelled:
        return "已取消"_gbk;
    }
    // A value outside the enumerators gives an empty caption.
    return {};
}

} // namespace package
