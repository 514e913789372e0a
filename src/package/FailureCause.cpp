/*
 * Maps each failure cause to a GBK name and advice through a table indexed by the enum value.
 * Gateway codes and fetch failures are classified into causes. Formats the per-product failure
 * line and the summary lines at the end of a run. The table must list exactly kFailureCauseCount
 * entries in the enumerators' order.
 */
#include "package/FailureCause.h"

#include "package/GatewayAnswer.h"
#include "text/Gbk.h"

namespace package {

using namespace text::literals;

namespace {

struct CauseTexts {
    const char* name; // UTF-8 literals, turned into GBK when used
    const char* advice;
};

// In the order of FailureCause.
constexpr std::array<CauseTexts, kFailureCauseCount> kCauseTexts = {{
    {"网络不通", "请检查网络连接、代理和网关地址设置，然后对留在列表中的宝贝再生成一次数据包。"},
    {"超时", "网络太慢或服务器繁忙，请稍后对留在列表中的宝贝再生成一次数据包。"},
    {"服务器出错", "服务器暂时出错，请稍后对留在列表中的宝贝再生成一次数据包。"},
    {"答复无法读取",
     "服务器的答复不是商品数据（可能被代理或网关页面拦下），请检查网关地址和网络设置。"},
    {"无权限", "本应用没有读取商品详情的接口权限：请在 1688 开放平台为应用申请 offer.get "
               "接口权限，或在设置中添加有权限的应用密钥。"},
    {"密钥无效", "应用密钥（AppKey）或密钥（AppSecret）不正确，请在设置中检查应用密钥。"},
    {"接口报错", "开放平台拒绝了请求，请查看上面各宝贝的错误信息。"},
    {"答非所问", "收到的答复属于别的宝贝（网关或代理送错了答复），已丢弃，请对留在列表中的宝贝再生"
                 "成一次数据包。"},
    {"无商品数据", "答复中没有商品标题（商品可能已下架或删除），请在 1688 上确认这些宝贝。"},
    {"主图下载失败", "宝贝主图没有下载下来（图片地址无答复、超时或出错），请检查网络后对留在列表中"
                     "的宝贝再生成一次数据包。"},
    {"图片写入失败", "图片无法写入保存文件夹（磁盘已满或没有写入权限），请腾出空间或另选保存路径后"
                     "再生成一次数据包。"},
}};

// Indexes by the enumerator's value, so a reordered enum or table would pair a cause with another
// cause's texts.
const CauseTexts& TextsOf(FailureCause cause) {
    return kCauseTexts[static_cast<std::size_t>(cause)];
}

} // namespace

std::string FailureCauseName(FailureCause cause) {
    // The UTF-8 literal is converted to GBK on every call.
    return text::Utf8ToGbk(TextsOf(cause).name);
}

std::string FailureCauseAdvice(FailureCause cause) {
    return text::Utf8ToGbk(TextsOf(cause).advice);
}

FailureCause CauseOfGatewayCode(std::string_view code) {
    // The permission code is checked first, then the four key and signature codes; any other code,
    // an empty one included, becomes GatewayRefused.
    if (code == kAclDeclineCode)
        return FailureCause::NoPermission;
    if (code == kUnknownKeyCode || code == kMissingKeyCode || code == kBadSignatureCode ||
        code == kMissingSignatureCode)
        return FailureCause::KeyRefused;
    return FailureCause::GatewayRefused;
}

ProductFailure FailureOfFetch(net::FetchFailure failure) {
    // None, BrokenOff and Cancelled fall through to the final NetworkDown result with the
    // broken-connection detail.
    switch (failure) {
    case net::FetchFailure::Refused:
        return {FailureCause::NetworkDown, "连接被拒绝"_gbk};
    case net::FetchFailure::HostNotFound:
        return {FailureCause::NetworkDown, "找不到服务器"_gbk};
    case net::FetchFailure::TimedOut:
        return {FailureCause::TimedOut, "等待答复超时"_gbk};
    case net::FetchFailure::None:
    case net::FetchFailure::BrokenOff:
    case net::FetchFailure::Cancelled:
        break;
    }
    return {FailureCause::NetworkDown, "连接中断"_gbk};
}

std::string PictureFailureDetail(net::FetchFailure failure, long status) {
    // Cancelled is handled first, so it gets its own text instead of FailureOfFetch's
    // broken-connection detail.
    if (failure == net::FetchFailure::Cancelled)
        return "已取消"_gbk;
    if (failure != net::FetchFailure::None)
        return FailureOfFetch(failure).detail;
    // This is reached only after an exchange without failure: status 404 gives "HTTP 404", while a
    // status below 400 with no bytes gives the empty-answer text.
    if (status >= 400)
        return "HTTP " + std::to_string(status);
    return "空答复"_gbk;
}

std::string ProductFailureLine(int threadNumber, int productNumber, int productTotal,
                               const ProductFailure& failure) {
    std::string line = "线程："_gbk + std::to_string(threadNumber) + "  第："_gbk +
                       std::to_string(productNumber) + "/" + std::to_string(productTotal) +
                       " 个宝贝 失败："_gbk + FailureCauseName(failure.cause);
    // An empty detail adds no brackets, so the line ends right after the cause name.
    if (!failure.detail.empty())
        line += "（"_gbk + failure.detail + "）"_gbk;
    return line + "\r\n";
}

int FailureTally::total() const {
    int sum = 0;
    for (int count : counts)
        sum += count;
    return sum;
}

std::vector<std::string> FailureSummaryLines(const FailureTally& tally) {
    std::vector<std::string> lines;
    // The loop runs by index, so the lines follow the enum order; causes with zero count are
    // skipped, and a tally of all zeros gives an empty vector.
    for (std::size_t i = 0; i < kFailureCauseCount; ++i) {
        const auto cause = static_cast<FailureCause>(i);
        if (tally.count(cause) == 0)
            continue;
        lines.push_back("  失败原因："_gbk + FailureCauseName(cause) + " " +
                        std::to_string(tally.count(cause)) + " 个宝贝。"_gbk +
                        FailureCauseAdvice(cause) + "\r\n");
    }
    return lines;
}

} // namespace package
