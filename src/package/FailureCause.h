#pragma once
// Why a product of a package run produced no row, told to the user in one line for the product
// and counted per cause at the end of the run with what to do about it. Every product that
// fails has exactly one cause; a product that failed never gets the lines of success.

#include "net/FetchFailure.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace package {

enum class FailureCause {
    NetworkDown,          // 网络不通: no connection, host not found, transfer broken off
    TimedOut,             // 超时
    ServerError,          // 服务器出错: an HTTP error status without a gateway answer
    Unreadable,           // 答复无法读取: an answer that is not XML (an empty one included)
    NoPermission,         // 无权限: the app may not call the interface
    KeyRefused,           // 密钥无效: unknown or missing key, wrong signature
    GatewayRefused,       // 接口报错: any other error answer of the gateway
    WrongAnswer,          // 答非所问: an answer about another product
    NoProduct,            // 无商品数据: an answer without the product's title
    PictureNotDownloaded, // 主图下载失败: a main picture that did not come
    PictureNotWritten,    // 图片写入失败
};

inline constexpr std::size_t kFailureCauseCount = 11;

// A product's failure: its cause and what more is known (a status, an error code, a path), GBK.
struct ProductFailure {
    FailureCause cause = FailureCause::NetworkDown;
    std::string detail;
};

// The cause's short name (GBK), as the lines write it: "网络不通".
std::string FailureCauseName(FailureCause cause);
// What the user can do about failures of this cause (GBK, no line end).
std::string FailureCauseAdvice(FailureCause cause);

// The cause of a gateway error code ("gw.APIACLDecline" is NoPermission).
FailureCause CauseOfGatewayCode(std::string_view code);
// The failure of an exchange that brought no answer (None is not expected here).
ProductFailure FailureOfFetch(net::FetchFailure failure);
// Why a picture download gave no bytes (GBK): the failure of its exchange ("等待答复超时"), its
// error status ("HTTP 404"), or "空答复" for an answer without a body.
std::string PictureFailureDetail(net::FetchFailure failure, long status);

// The product's failure line after the time text (GBK):
// "线程：3  第：2/10 个宝贝 失败：网络不通（连接被拒绝）\r\n".
std::string ProductFailureLine(int threadNumber, int productNumber, int productTotal,
                               const ProductFailure& failure);

// Failures of a run, counted per cause.
struct FailureTally {
    std::array<int, kFailureCauseCount> counts{};

    void add(FailureCause cause) { ++counts[static_cast<std::size_t>(cause)]; }
    int count(FailureCause cause) const { return counts[static_cast<std::size_t>(cause)]; }
    int total() const;
};

// The run's end: one line per cause that occurred, in the order of the causes, each with its
// count and what to do (GBK, each ending in "\r\n"); none when nothing failed:
// "  失败原因：网络不通 12 个宝贝。请检查……\r\n".
std::vector<std::string> FailureSummaryLines(const FailureTally& tally);

} // namespace package
