/*
 * Builds offer.get XML answers purely from the offer id, so that every run serves the same
 * products. A hash of the id decides several things: the text encoding, whether SKUs nest colour
 * over size, whether a picture that always fails is included, the quantity, and the spelling of a
 * boolean. Ids starting with "67" also get a showcase title, showcase main pictures and a showcase
 * description. ErrorAnswer wraps a code and message in the error envelope. PictureBytes returns
 * the bytes served for a picture name: a sample picture where one exists, otherwise a marker that
 * depends on the extension, followed by the name.
 */
#include "simulator/Catalogue.h"

#include "simulator/SamplePictures.h"

#include "text/Gbk.h"

#include <string_view>

namespace simulator {
namespace {

// The comparison is case-sensitive, so ".JPG" does not match ".jpg".
bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Computes a 64-bit FNV-1a hash over the id's bytes. Unsigned wrap-around is well defined, so the
// same id always yields the same seed.
unsigned long long Seed(const std::string& offerId) {
    unsigned long long seed = 1469598103934665603ull;
    for (unsigned char c : offerId)
        seed = (seed ^ c) * 1099511628211ull;
    return seed;
}

// The content is inserted exactly as given, so any markup in it stays markup. That is why the
// details are wrapped in CDATA further down.
std::string Element(const std::string& name, const std::string& content) {
    return "<" + name + ">" + content + "</" + name + ">";
}

// The element order matters to Drift, which finds a SKU's canBookCount as the first one after its
// specId. An empty price also leaves retailPrice empty.
std::string Sku(const std::string& fid, const std::string& value, const std::string& specId,
                const std::string& price, const std::string& inner = {}) {
    return Element("fid", fid) + Element("value", value) + inner + Element("specId", specId) +
           Element("price", price) + Element("retailPrice", price.empty() ? "" : "19.90") +
           Element("canBookCount", "120") + Element("saleCount", "7");
}

// Products whose id starts with 67 show what a shop has to get ready before listing: main
// pictures of every kind and shape, spacers and repeats in the description, and forbidden
// advertising words in the title and the description.
bool IsShowcaseOffer(const std::string& offerId) {
    // This is a prefix test: "6712" qualifies, "1672" does not.
    return offerId.rfind("67", 0) == 0;
}

std::string ShowcaseSubject(const std::string& offerId) {
    return "模拟宝贝 " + offerId + " 最新款 顶级保温杯 全国第一 不锈钢水壶";
}

std::string ShowcaseMainPictures(const std::string& offerId, const std::string& pic) {
    // 1200 × 900 JPEG, 800 × 1200 PNG with transparent corners, a 600 × 600 JPEG, 1600 × 1000
    // JPEG, a 480 × 320 GIF of two frames and a 1000 × 1000 CMYK JPEG.
    const char* names[] = {"main-{}-0.jpg", "main-{}-1.png", "main-{}-2.jpg",
                           "main-{}-3.jpg", "main-{}-4.gif", "main-cmyk-{}-5.jpg"};
    std::string list;
    // `name` is a fresh copy on each pass, so the replace never touches the array. Only the first
    // "{}" is replaced.
    for (std::string name : names)
        list += Element("imageList", Element("originalImageURI",
                                             pic + name.replace(name.find("{}"), 2, offerId)));
    return list;
}

std::string ShowcaseDescription(const std::string& offerId, const std::string& pic) {
    // "same-…-a.jpg" is used twice on purpose, and the spacer, icon and line pictures appear among
    // the detail pictures.
    auto img = [&](const std::string& name) { return "<IMG src=\"" + pic + name + "\">"; };
    return "<p>国家级品质，销量遥遥领先</p>" + img("same-" + offerId + "-a.jpg") +
           img("spacer-" + offerId + ".gif") + img("icon-" + offerId + ".png") +
           img("same-" + offerId + "-a.jpg") + img("same-" + offerId + "-b.jpg") +
           img("line-" + offerId + ".jpg") + img("detail-" + offerId + ".png");
}

} // namespace

std::string OfferAnswer(const std::string& offerId, const std::string& host,
                        const std::string& secureHost) {
    const unsigned long long seed = Seed(offerId);
    const bool showcase = IsShowcaseOffer(offerId);
    // The check holds for one residue in five, so about every fifth id gets a GBK answer.
    const bool gbk = seed % 5 == 3;
    const bool withChildren = seed % 2 == 0;
    const std::string pic = "http://" + host + "/pic/";
    // Only the main pictures move to https when there is a secure host. The pictures in the
    // description stay on http.
    const std::string mainPic = secureHost.empty() ? pic : "https://" + secureHost + "/pic/";

    // The description mixes LF and CRLF, HTML entities, upper-case tags, a table background, a
    // non-ASCII file name and a picture under another path. When seed % 3 == 0 it also names a
    // picture that always fails.
    std::string details =
        "<div style=\"color:red\"><p>宝贝 " + offerId +
        " 详情, 优质 &quot;好货&quot;</p>\n"
        "<IMG src=\"" +
        pic + "desc-" + offerId +
        ".jpg\" align=middle>\r\n"
        "<IMG src=\"" +
        pic + "图片-" + offerId +
        ".png\">"
        "<table background=\"" +
        pic + "bg-" + offerId +
        ".gif\"><tr><td>表格</td></tr></table>"
        "<IMG src=\"http://" +
        host + "/taobao/pic/tb-" + offerId + ".gif\">" +
        (seed % 3 == 0 ? "<IMG src=\"" + pic + "fail-always-" + offerId + ".jpg\">" : "") +
        (showcase ? ShowcaseDescription(offerId, pic) : "") +
        "<a href=\"http://shop.example.invalid/offer/" + offerId + ".html\">更多宝贝</a></div>";

    std::string skus;
    // With children, there are two colours of two sizes each. Their spec ids are offerId-0 to
    // offerId-3 (c*2+s, so red M is -1 and blue S is -2), and every M size has an empty price.
    if (withChildren) {
        const char* colours[] = {"红色", "蓝色"};
        for (int c = 0; c < 2; ++c) {
            std::string children;
            const char* sizes[] = {"S", "M"};
            for (int s = 0; s < 2; ++s)
                children += Element("children",
                                    Sku("450", sizes[s], offerId + "-" + std::to_string(c * 2 + s),
                                        s == 1 ? "" : "15.00"));
            skus += Element("skuArray",
                            Element("fid", "3216") + Element("value", colours[c]) + children);
        }
    } else {
        // Without children, there are two flat SKUs, -a and -b, and the second one has no price.
        skus += Element("skuArray", Sku("3216", "黑色", offerId + "-a", "16.50"));
        skus += Element("skuArray", Sku("3216", "白色", offerId + "-b", ""));
    }

    // The ordinary subject carries quotes, a doubly escaped ampersand and other punctuation. The
    // amount is 100 + seed % 900, which always falls between 100 and 999. "True" and "true" follow
    // the same seed % 3 test as the failing picture. This retailPrice/amount pair comes before any
    // SKU's retailPrice, so it is the first one Drift finds.
    const std::string toReturn =
        Element("offerId", offerId) +
        Element("subject",
                showcase ? ShowcaseSubject(offerId)
                         : "模拟宝贝 " + offerId + " \"保温杯\"&amp;amp;水壶*特价|包邮【新款】?") +
        Element("amount", std::to_string(100 + seed % 900)) + Element("productUnitWeight", "0.35") +
        Element("unit", "个") + Element("retailPrice", Element("amount", "19.90")) +
        Element("productFeatureList", Element("fid", "287") + Element("value", "不锈钢")) +
        Element("productFeatureList", Element("fid", "346") + Element("value", "500ml")) +
        Element("priceRanges", Element("range", "1-99") + Element("price", "12.50")) +
        Element("priceRanges", Element("range", "≥100") + Element("price", "11.00")) + skus +
        Element("skuPics",
                Element("3216", Element("红色", pic + "sku-red-" + offerId + ".jpg")) +
                    Element("3216", Element("蓝色", pic + "sku-blue-" + offerId + ".jpg"))) +
        Element("amountOnSale", "80") + Element("postCategryId", "1031910") +
        Element("sendGoodsId", "5001") + Element("freightTemplateId", "6001") +
        Element("termOfferProcess", "30") +
        Element("isSkuTradeSupported", seed % 3 == 0 ? "True" : "true") +
        Element("details", "<![CDATA[" + details + "]]>") +
        (showcase ? ShowcaseMainPictures(offerId, mainPic)
                  : Element("imageList",
                            Element("originalImageURI", mainPic + "main-" + offerId + "-1.jpg")) +
                        Element("imageList", Element("originalImageURI",
                                                     mainPic + "main-" + offerId + "-2.png")));

    // Nests the result as rsp, Responses, Response, Result, result, toReturn.
    const std::string body = Element(
        "rsp",
        Element("Responses",
                Element("Response",
                        Element("Result", Element("result", Element("toReturn", toReturn))))));
    // The declaration says GB2312, but the bytes are GBK, as produced by Utf8ToGbk.
    if (gbk)
        return text::Utf8ToGbk("<?xml version=\"1.0\" encoding=\"GB2312\"?>\n" + body);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + body;
}

std::string ErrorAnswer(const std::string& code, const std::string& message) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<error_response><code>" + code +
           "</code><msg>" + message + "</msg></error_response>";
}

std::string PictureBytes(const std::string& name) {
    // A sample picture, where one exists, takes precedence over the table below.
    if (auto picture = SamplePicture(name))
        return std::move(*picture);
    struct Magic {
        std::string_view extension;
        std::string_view bytes;
    };
    // The .tga and .ico entries give an explicit length because their bytes contain NULs, and a
    // string_view built from a plain literal would stop at the first one.
    static constexpr Magic kMagic[] = {
        {".jpg", "\xFF\xD8\xFF\xE0"},
        {".png", "\x89PNG\r\n\x1A\n"},
        {".gif", "GIF89a"},
        {".bmp", "BM"},
        {".tif", "II*\x00"},
        {".tga", std::string_view("\x00\x00\x10\x00\x00\x00", 6)},
        {".ico", std::string_view("\x00\x00\x01\x00\x01\x00\x20\x20", 8)},
        {".iff", "FORM"},
        {".webp", "RIFF\x10\x00\x00\x00WEBP"},
    };
    // The first suffix that matches wins. Appending "|" and the name gives every name different
    // bytes.
    for (const Magic& magic : kMagic)
        if (EndsWith(name, magic.extension))
            return std::string(magic.bytes) + "|" + name;
    // Any other extension gets a generic prefix plus the name.
    return "DATA|" + name;
}

} // namespace simulator
