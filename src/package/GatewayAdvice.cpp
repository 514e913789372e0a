/*
 * Maps a gateway's code and message to one GBK sentence of advice for the log. The checks run in a
 * fixed order, so a permission refusal wins over the key, signature, token, frequency and
 * pushed-list checks. Anything unmatched gets an empty string.
 */
#include "package/GatewayAdvice.h"

#include "package/GatewayAnswer.h"
#include "text/Gbk.h"

namespace package {

using namespace text::literals;

namespace {

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

} // namespace

// Either an exact match of the 401 constant or a substring test. Every test is case-sensitive, so
// "Access Token" in a message would not match.
bool IsTokenRefusal(std::string_view code, std::string_view message) {
    return code == kTokenRefusedCode || Contains(code, "AccessToken") ||
           Contains(message, "access token") || Contains(message, "access_token") ||
           Contains(message, "need user authorized");
}

bool IsNotPushedRefusal(std::string_view code, std::string_view message) {
    return code == kNotPushedCode || Contains(message, "pushed list") ||
           Contains(message, "铺货列表");
}

// The permission advice names the operation and the permission for `api` through
// ProductApiOperation and ProductApiPermission.
std::string GatewayCodeAdvice(std::string_view code, std::string_view message, ProductApi api) {
    if (code == kAclDeclineCode)
        return "本应用没有调用 "_gbk + std::string(ProductApiOperation(api)) +
               " 的权限：请登录 1688 开放平台，在 我的应用 → 接口权限 中申请 "_gbk +
               ProductApiPermission(api) + "，获批后再试。"_gbk;
    if (code == kUnknownKeyCode || code == kMissingKeyCode)
        return "开放平台不认识这个 AppKey：请检查 开放平台应用 页中的密钥是否抄对、应用是否还在。"_gbk;
    if (code == kBadSignatureCode || code == kMissingSignatureCode)
        return "签名不对：请检查 开放平台应用 页中这个 AppKey 的 AppSecret 是否抄对。"_gbk;
    if (IsTokenRefusal(code, message))
        return "会员授权已过期或还没有授权：请在 开放平台应用 页点 授权，重新授权后再试。"_gbk;
    // The frequency-limit code is compared as a literal here, not through a named constant.
    if (code == "gw.QosAppFrequencyLimit")
        return "调用太频繁，开放平台暂时拒绝：请减少线程数或过一会儿再试。"_gbk;
    if (IsNotPushedRefusal(code, message))
        return "宝贝不在本应用的铺货列表中，加入铺货列表后仍不能读取：请确认本应用属于分销方案。"_gbk;
    return {};
}

} // namespace package
