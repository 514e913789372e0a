/*
 * Fetches a product's main pictures and stores each one under a unique MD5-based name.
 * DownloadMainPictures gathers the addresses from the product info and the document's image list,
 * then hands a MainPictureSteps to RunPictureSteps. Its begin hook names a picture and appends it
 * to record.pictureList, and its finish hook writes the file, squared when a side is set. The
 * first failure is kept in ctx.failure, and the files written before the failing picture are
 * removed. MainPictureFiles reads pictureList back into file paths, using the same extension rule
 * as the writer.
 */
#include "package/MainPictures.h"

#include "app/LocalClock.h"
#include "imaging/SquarePicture.h"
#include "package/LocalFiles.h"
#include "package/OfferMapping.h"
#include "package/PictureSteps.h"
#include "package/ProductInfoMapping.h"
#include "text/Digest.h"
#include "text/Gbk.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdlib>
#include <vector>

namespace package {

using namespace text::literals;

// Each call returns a stamp larger than every stamp handed out before in this process. With the
// clock at 1000 and the last stamp 1000, the result is 1001; with the clock at 1005, it is 1005. A
// failed compare_exchange reloads `last` with the value another thread stored, so the stamp is
// worked out again until it is the one stored.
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

namespace {

// The pictures of the answer's image list, each stored under an MD5 name.
class MainPictureSteps : public PictureSteps {
public:
    // names_ is sized to the address count up front so that begin and finish can index it by
    // picture. packageType 4 gives ".ali" and every other type gives ".tbi", the same rule
    // MainPictureFiles uses.
    MainPictureSteps(WorkerContext& ctx, OfferRecord& record, std::vector<std::string> addresses)
        : ctx_(ctx), record_(record), addresses_(std::move(addresses)), names_(addresses_.size()),
          extension_(ctx.host.packageType() == 4 ? ".ali" : ".tbi"),
          folder_(ctx.host.pictureFolder()), side_(ctx.host.pictureCare().mainSize) {}

    PictureFetches fetches(std::size_t picture) override { return {{addresses_[picture]}, false}; }

    void begin(std::size_t picture) override {
        const std::size_t position = picture + 1;
        ctx_.host.log("  正在下载 第："_gbk + std::to_string(position) +
                      "  张 宝贝主图数据... \r\n"_gbk);
        // The name hashes a stamp that is unique in this process together with the subject and
        // offer id, so two pictures never share a file name.
        names_[picture] =
            text::Md5Hex(UniqueMillisecondStamp() + record_.subject + record_.offerId);
        // Entries join pictureList in the order begin is called, for example "<name>:1:0:|;" for
        // the first picture. MainPictureFiles reads the name back up to the first colon.
        record_.pictureList += names_[picture] + ":1:" + std::to_string(picture) + ":|;";
    }

    void retrying(std::size_t) override {}

    // A picture that did not come, or that cannot be written, fails the product: its row would
    // name a picture that is not there. The product's pictures written before it go again, as
    // nothing will name them.
    void finish(std::size_t picture, const std::vector<std::string>& bytes,
                const std::string& lastFailure) override {
        // An empty first buffer counts as a picture that did not come, and lastFailure carries the
        // reason into the failure line.
        if (bytes.front().empty()) {
            fail(picture, {FailureCause::PictureNotDownloaded,
                           "第 "_gbk + std::to_string(picture + 1) + " 张："_gbk + lastFailure});
            return;
        }
        const std::string path = JoinPath(folder_, names_[picture] + extension_);
        // With side_ 0 the bytes are written unchanged; otherwise they go through squared, which
        // may also return them unchanged.
        const bool written = side_ > 0 ? WriteWholeFile(path, squared(picture, bytes.front()))
                                       : WriteWholeFile(path, bytes.front());
        if (!written)
            fail(picture, {FailureCause::PictureNotWritten, path});
    }

private:
    // Only the first failure of the product is kept. The files of pictures with a lower index are
    // removed, since no row will name them.
    void fail(std::size_t picture, ProductFailure failure) {
        if (!ctx_.failure)
            ctx_.failure = std::move(failure);
        for (std::size_t written = 0; written < picture; ++written)
            RemoveFile(JoinPath(folder_, names_[written] + extension_));
    }

    // The picture in its white square, or as it came with a line saying why.
    std::string squared(std::size_t picture, const std::string& bytes) {
        // Only the Squared outcome replaces the bytes. Every other outcome falls through to the
        // original bytes, with a log line for too many pixels or for a picture that cannot be
        // recognised.
        imaging::SquaredPicture square = imaging::SquarePicture(bytes, side_);
        const std::string position = std::to_string(picture + 1);
        switch (square.outcome) {
        case imaging::SquareOutcome::Squared:
            return std::move(square.bytes);
        case imaging::SquareOutcome::AlreadyFits:
            break;
        case imaging::SquareOutcome::TooManyPixels:
            ctx_.host.log("  第："_gbk + position + "  张 宝贝主图像素过多（"_gbk +
                          std::to_string(square.width) + "×"_gbk + std::to_string(square.height) +
                          "），按原样保存！\r\n"_gbk);
            break;
        case imaging::SquareOutcome::NotAPicture:
            ctx_.host.log("  第："_gbk + position +
                          "  张 宝贝主图不是可以识别的图片，按原样保存！\r\n"_gbk);
            break;
        }
        return bytes;
    }

    WorkerContext& ctx_;
    OfferRecord& record_;
    const std::vector<std::string> addresses_;
    std::vector<std::string> names_;
    const std::string extension_;
    const std::string folder_;
    const int side_; // of the white square; 0: pictures stay as they come
};

} // namespace

// Splits pictureList at each "|;" and keeps the text before the first colon, so "a:1:0:|;b:1:1:|;"
// gives folder/a and folder/b with the extension. An entry with an empty name is skipped, and a
// last entry without "|;" is still read.
std::vector<std::string> MainPictureFiles(const OfferRecord& record, const std::string& folder,
                                          int packageType) {
    // pictureList: for each picture, its name, ":1:", its position, ":|;".
    std::vector<std::string> files;
    const std::string extension = packageType == 4 ? ".ali" : ".tbi";
    for (std::size_t start = 0; start < record.pictureList.size();) {
        const std::size_t end = record.pictureList.find("|;", start);
        const std::string entry = record.pictureList.substr(start, end - start);
        if (const std::size_t colon = entry.find(':'); colon != std::string::npos && colon > 0)
            files.push_back(JoinPath(folder, entry.substr(0, colon) + extension));
        if (end == std::string::npos)
            break;
        start = end + 2;
    }
    return files;
}

bool DownloadMainPictures(WorkerContext& ctx, OfferRecord& record) {
    const std::string imageList = std::string(kAnswerPrefix) + "/imageList";
    const std::string product =
        std::to_string(ctx.productNumber) + "/" + std::to_string(ctx.productTotal);
    // Cleared first so the list names only the pictures of this run.
    record.pictureList.clear();
    ctx.host.log("  开始下载 第："_gbk + product + "  个宝贝   宝贝主图数据！\r\n"_gbk);
    // The image list is consumed up front, so that pictures can be fetched side by side.
    std::vector<std::string> addresses;
    // Addresses from the product info, when there is one, come before those of the image list.
    if (ctx.productInfo)
        addresses = ProductInfoPictures(*ctx.productInfo);
    // Each pass reads originalImageURI under the list and then removes at the list, until no child
    // is left, so the list is empty afterwards.
    for (; ctx.document.childCount(imageList) > 0; ctx.document.removeAt(imageList))
        addresses.push_back(ctx.document.textAt(imageList + "/originalImageURI"));
    const std::size_t count = addresses.size();
    MainPictureSteps steps(ctx, record, std::move(addresses));
    // False from RunPictureSteps means the run was stopped, and it is passed on unchanged.
    if (!RunPictureSteps(ctx, count, steps))
        return false;
    if (ctx.failure)
        return true; // the product's failure line says the rest
    ctx.host.log("  下载完毕 第："_gbk + product + "  个宝贝   宝贝主图数据！\r\n"_gbk);
    return true;
}

} // namespace package
