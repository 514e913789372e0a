#include "package/MainPictures.h"

#include "app/LocalClock.h"
#include "net/Fetch.h"
#include "package/LocalFiles.h"
#include "package/OfferMapping.h"
#include "text/Digest.h"
#include "text/Gbk.h"

#include <atomic>
#include <cstdlib>

namespace package {

using namespace text::literals;

std::string UniqueMillisecondStamp() {
    static std::atomic<long long> lastStamp{0};
    const long long now = std::strtoll(app::MillisecondStamp().c_str(), nullptr, 10);
    long long last = lastStamp.load();
    long long stamp = 0;
    do {
        stamp = now > last ? now : last + 1;
    } while (!lastStamp.compare_exchange_weak(last, stamp));
    return std::to_string(stamp);
}

bool DownloadMainPictures(WorkerContext& ctx, OfferRecord& record) {
    const std::string imageList = std::string(kAnswerPrefix) + "/imageList";
    const std::string product =
        std::to_string(ctx.productNumber) + "/" + std::to_string(ctx.productTotal);
    record.pictureList.clear();
    ctx.host.log("  开始下载 第："_gbk + product + "  个宝贝   宝贝主图数据！\r\n"_gbk);
    const std::string extension = ctx.host.packageType() == 4 ? ".ali" : ".tbi";
    const std::string folder = ctx.host.pictureFolder();
    for (int position = 1; ctx.document.childCount(imageList) > 0; ++position) {
        ctx.host.log("  正在下载 第："_gbk + std::to_string(position) +
                     "  张 宝贝主图数据... \r\n"_gbk);
        const std::string name =
            text::Md5Hex(UniqueMillisecondStamp() + record.subject + record.offerId);
        record.pictureList += name + ":1:" + std::to_string(position - 1) + ":|;";
        const std::string bytes =
            net::DownloadBytes(ctx.document.textAt(imageList + "/originalImageURI"),
                               ctx.pictureTimeoutSeconds, ctx.cancellation);
        if (!ctx.host.safePoint())
            return false;
        WriteWholeFile(JoinPath(folder, name + extension), bytes);
        ctx.document.removeAt(imageList);
    }
    ctx.host.log("  下载完毕 第："_gbk + product + "  个宝贝   宝贝主图数据！\r\n"_gbk);
    return true;
}

} // namespace package
