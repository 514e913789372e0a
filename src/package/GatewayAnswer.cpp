/*
 * Reads a gateway error from an answer: from the XML form through fixed paths under its first
 * element, and from raw bytes by trying XML first and falling back to a field scan of JSON. Both
 * forms give the message in GBK. AclRefusalCount keeps two atomic counters that workers bump
 * through note; everyAnswerRefused compares them.
 */
#include "package/GatewayAnswer.h"

#include "text/Gbk.h"

namespace package {

using namespace text::literals;

namespace {

// The string value of the JSON field `name`, escapes left as they are; empty when absent.
std::string JsonField(std::string_view body, std::string_view name) {
    // The search has no notion of nesting: the first quoted occurrence of the name anywhere in the
    // body is taken.
    const std::string quoted = "\"" + std::string(name) + "\"";
    std::size_t at = body.find(quoted);
    if (at == std::string_view::npos)
        return {};
    at += quoted.size();
    while (at < body.size() && (body[at] == ' ' || body[at] == '\t' || body[at] == '\r' ||
                                body[at] == '\n' || body[at] == ':'))
        ++at;
    // A value that is not a string, such as a number or null, gives an empty result.
    if (at >= body.size() || body[at] != '"')
        return {};
    std::string value;
    for (++at; at < body.size() && body[at] != '"'; ++at) {
        // An escaped character is kept together with its backslash, so `a\"b` stays `a\"b` and the
        // escaped quote does not end the value.
        if (body[at] == '\\' && at + 1 < body.size())
            value += body[at++];
        value += body[at];
    }
    return value;
}

std::string FirstOf(const xml::XmlDocument& answer, std::string_view path,
                    std::string_view otherPath) {
    // The first path wins; the second is read only when the first gives empty text.
    std::string text = answer.textAt(path);
    return text.empty() ? answer.textAt(otherPath) : text;
}

} // namespace

GatewayError ReadGatewayError(const xml::XmlDocument& answer) {
    return {FirstOf(answer, "@1/error_code", "@1/code"),
            FirstOf(answer, "@1/error_message", "@1/msg")};
}

GatewayError ReadGatewayError(std::string_view body) {
    xml::XmlDocument answer;
    // A body that loads as XML with a root is read as XML. Anything else is scanned as JSON, and
    // its UTF-8 message is converted to GBK.
    if (answer.load(body) && answer.root() != 0)
        return ReadGatewayError(answer);
    return {JsonField(body, "error_code"), text::Utf8ToGbk(JsonField(body, "error_message"))};
}

void AclRefusalCount::note(const xml::XmlDocument& answer) {
    if (answer.root() == 0)
        return;
    ++answers_;
    if (ReadGatewayError(answer).code == kAclDeclineCode)
        ++refusals_;
}

bool AclRefusalCount::everyAnswerRefused() const {
    // Zero answers gives false, so a run that got no answer never claims that every answer was
    // refused.
    const int answers = answers_.load();
    return answers > 0 && refusals_.load() == answers;
}

std::string AclRefusalAdvice() {
    return "  开放平台拒绝了本应用读取商品详情（gw.APIACLDecline）：这不是程序的故障。请登录 1688 "
           "开放平台，在 我的应用 → 接口权限 中为本应用申请 cn.alibaba.open:offer.get "
           "接口的权限，获批后再生成数据包。\r\n"_gbk;
}

} // namespace package
