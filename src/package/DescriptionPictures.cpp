#include "package/DescriptionPictures.h"

#include "package/DescriptionTidy.h"
#include "package/LocalFiles.h"
#include "package/PictureSteps.h"
#include "package/PictureType.h"
#include "text/Digest.h"
#include "text/Gbk.h"
#include "text/TextOps.h"

#include <boost/regex.hpp>

#include <optional>
#include <vector>

namespace package {

using namespace text::literals;

namespace {

enum class Pass { Image, Background };

// The expressions are compiled once and only read afterwards, which Boost allows from any
// number of threads.
const boost::regex& PassPattern(Pass pass) {
    const auto options = boost::regex::perl | boost::regex::icase | boost::regex::mod_s;
    static const boost::regex kImage("<IMG .*?\"http://(.*?)\".*?>", options);
    static const boost::regex kBackground("background=\"\"http://(.*?)\"\"", options);
    return pass == Pass::Image ? kImage : kBackground;
}

// Sub-match 1 of every match, left to right. An expression that gives up on a pathological
// text keeps the addresses found before.
std::vector<std::string> PictureAddresses(const std::string& description, Pass pass) {
    std::vector<std::string> addresses;
    try {
        boost::sregex_iterator it(description.begin(), description.end(), PassPattern(pass));
        for (; it != boost::sregex_iterator(); ++it)
            addresses.push_back((*it)[1].str());
    } catch (const std::exception&) {
    }
    return addresses;
}

// Where the pictures of one product go and how the description links to them.
struct PictureTarget {
    std::string folder;   // the local folder (GBK)
    std::string linkBase; // the address of the absolute folder, with a final "/"
};

class DescriptionPass : public PictureSteps {
public:
    DescriptionPass(WorkerContext& ctx, OfferRecord& record, const PictureTarget& target,
                    const DescriptionPictureOptions& options, Pass pass,
                    std::vector<std::string> addresses, DescriptionTidy* tidy)
        : ctx_(ctx), record_(record), target_(target), options_(options), pass_(pass),
          addresses_(std::move(addresses)), tidy_(tidy) {}

    std::size_t count() const { return addresses_.size(); }

    PictureFetches fetches(std::size_t picture) override {
        const std::string& address = addresses_[picture];
        const std::string unescaped = text::ReplaceAll(address, "amp;", "");
        if (options_.taobaoOnly) {
            if (!isTaobao(address))
                return {};
            // Once to learn the type, once for the file; no failure policy here.
            return {{"http://" + unescaped, "http://" + unescaped}, false};
        }
        // Once under its address as written to learn the type, once percent-encoded for the
        // file, and once more under policy 3 when that gave nothing.
        return {{"http://" + unescaped, "http://" + PercentEncodeChinese(unescaped)},
                options_.failurePolicy == 3};
    }

    void begin(std::size_t picture) override {
        if (options_.taobaoOnly && !isTaobao(addresses_[picture]))
            log(picture, "  正在下载第:"_gbk, " 个宝贝 描述图片 "_gbk,
                "  非淘宝空间图片 已跳过\r\n"_gbk);
        else
            log(picture, "  正在下载第:"_gbk, " 个宝贝 描述图片 "_gbk, "\r\n");
    }

    void retrying(std::size_t picture) override {
        log(picture, "  第:"_gbk, " 个宝贝 描述图片 字节集为0 正在重新下载 "_gbk, "\r\n");
    }

    void finish(std::size_t picture, const std::vector<std::string>& bytes,
                const std::string&) override {
        if (bytes.empty())
            return; // skipped
        const std::string& address = addresses_[picture];
        const std::string fileName = text::Md5Hex16(address) + "." + PictureType(bytes.front());
        const std::string& file = bytes.back();
        if (options_.taobaoOnly || !file.empty()) {
            // Taobao-only stores even an empty download.
            store(address, fileName, file);
            return;
        }
        const bool retried = bytes.size() > 2;
        if (retried) {
            unlink(address);
            if (pass_ == Pass::Background)
                log(picture, "  第:"_gbk,
                    " 个宝贝 描述图片 字节集为0 重新下载失败===已经删除图片 "_gbk, "\r\n");
        } else if (options_.failurePolicy == 2) {
            unlink(address);
            log(picture, "  第:"_gbk, " 个宝贝 描述图片 字节集为0 已经删除 "_gbk, "\r\n");
        }
        // Any other policy keeps the remote address.
    }

private:
    static bool isTaobao(const std::string& address) {
        return text::FindExact(address, "taobao") != std::string::npos;
    }

    void store(const std::string& address, const std::string& fileName, const std::string& bytes) {
        const std::string link = target_.linkBase + fileName;
        record_.description = text::ReplaceAll(record_.description, "http://" + address, link);
        // A picture that goes is linked all the same, so that its tags can be found and taken
        // out; its file is never written.
        if (tidy_ && !bytes.empty() && !tidy_->keep(link, bytes))
            return;
        const std::string path = JoinPath(target_.folder, fileName);
        if (!WriteWholeFile(path, bytes) && !ctx_.failure)
            ctx_.failure = ProductFailure{FailureCause::PictureNotWritten, path};
    }

    void unlink(const std::string& address) {
        record_.description = text::ReplaceAll(record_.description, "http://" + address, "");
    }

    // " 线程：" n, `lead`, m "/" total, `middle`, i "/" c, `tail`.
    void log(std::size_t picture, const std::string& lead, const std::string& middle,
             const std::string& tail) {
        ctx_.host.log(" 线程："_gbk + std::to_string(ctx_.threadNumber) + lead +
                      std::to_string(ctx_.productNumber) + "/" + std::to_string(ctx_.productTotal) +
                      middle + std::to_string(picture + 1) + "/" + std::to_string(count()) + tail);
    }

    WorkerContext& ctx_;
    OfferRecord& record_;
    const PictureTarget& target_;
    const DescriptionPictureOptions options_;
    const Pass pass_;
    const std::vector<std::string> addresses_;
    DescriptionTidy* const tidy_; // none: every picture is kept
};

} // namespace

std::string DescriptionPictureFolder(std::string_view subject) {
    std::string folder(subject);
    // A double quote would end the quoted attribute and the quoted package field that the
    // local link stands in, so it goes too.
    for (const char* dropped : {"/", "\\", ".", "%", " ", ":", "\""})
        folder = text::ReplaceAll(folder, dropped, "");
    return folder;
}

std::string PercentEncodeChinese(std::string_view address) {
    std::string encoded;
    encoded.reserve(address.size());
    for (std::size_t pos = 0; pos < address.size();) {
        const std::size_t length = text::GbkCharLength(address, pos);
        const std::string_view character = address.substr(pos, length);
        bool chinese = false;
        if (length == 2) {
            const std::u16string unit = text::GbkToUtf16(character);
            chinese = unit.size() == 1 && unit[0] >= 0x4E00 && unit[0] <= 0x9FA5;
        }
        if (chinese)
            encoded += text::PercentEncodeText(character);
        else
            encoded += character;
        pos += length;
    }
    return encoded;
}

namespace {

bool LocalisePasses(WorkerContext& ctx, OfferRecord& record, DescriptionTidy* tidy) {
    bool folderNoted = false;
    for (Pass pass : {Pass::Image, Pass::Background}) {
        const DescriptionPictureOptions options = ctx.host.descriptionPictureOptions();
        if (!options.download)
            return true;
        const std::vector<std::string> addresses = PictureAddresses(record.description, pass);
        if (addresses.empty())
            continue;
        const std::string folderName = DescriptionPictureFolder(record.subject);
        PictureTarget target;
        target.folder = JoinPath(ctx.host.pictureFolder(), folderName);
        if (folderName.empty() && !folderNoted) {
            // Nothing of the subject is left for a folder name: the pictures go into the
            // picture folder itself.
            ctx.host.log(" 线程："_gbk + std::to_string(ctx.threadNumber) + "  第:"_gbk +
                         std::to_string(ctx.productNumber) + "/" +
                         std::to_string(ctx.productTotal) +
                         " 个宝贝 描述图片文件夹名为空 图片存入图片文件夹\r\n"_gbk);
            folderNoted = true;
        }
        CreateFolder(target.folder);
        target.linkBase = FileAddress(JoinPath(AbsolutePath(target.folder), ""));
        DescriptionPass steps(ctx, record, target, options, pass, addresses, tidy);
        if (!RunPictureSteps(ctx, steps.count(), steps))
            return false;
    }
    return true;
}

} // namespace

bool LocaliseDescriptionPictures(WorkerContext& ctx, OfferRecord& record) {
    const rules::PictureCare care = ctx.host.pictureCare();
    std::optional<DescriptionTidy> tidy;
    if (care.dropsDescriptionPictures())
        tidy.emplace(care);
    if (!LocalisePasses(ctx, record, tidy ? &*tidy : nullptr))
        return false;
    const int dropped = tidy ? tidy->tidy(record.description) : 0;
    if (dropped > 0)
        ctx.host.log(" 线程："_gbk + std::to_string(ctx.threadNumber) + "  第:"_gbk +
                     std::to_string(ctx.productNumber) + "/" + std::to_string(ctx.productTotal) +
                     " 个宝贝 描述图片 已去除小图或重复图片 "_gbk + std::to_string(dropped) +
                     " 张\r\n"_gbk);
    return true;
}

} // namespace package
