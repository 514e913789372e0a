// A realistic offer.get answer, read the way the offer record mapping and the picture step read
// it: single values by path, repeated elements first to last by removing each after use.

#include "support/TempDir.h"
#include "text/Gbk.h"
#include "xml/XmlDocument.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace text::literals;
using xml::XmlDocument;

namespace {

// Every read below starts from this path. A path is slash-separated element names starting with
// the root's name, and a path that finds nothing reads as "".
const std::string P = "rsp/Responses/Response/Result/result/toReturn";

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Each field holds what ReadLikeTheMapping read, or "" when the element is absent. Repeated
// elements become vectors in document order.
struct OfferReads {
    std::string subject, amount, productUnitWeight;
    Pairs features; // fid, value
    Pairs ranges;   // range, price
    std::string unit, retailPrice;
    // The "CF=CV" part appears only for SKUs read through a children element; single-level lines
    // go straight from "F=V" to specId.
    std::vector<std::string> skus; // "F=V|CF=CV|specId|price|retailPrice|canBookCount|saleCount"
    Pairs skuPics;                 // colour, picture address
    std::string amountOnSale, postCategryId, sendGoodsId, freightTemplateId, termOfferProcess,
        isSkuTradeSupported;
    std::string details;
    std::vector<std::string> pictures;
};

// Joins the five fields under base with "|", with no bar after saleCount, so an empty or missing
// field leaves two bars side by side. For example, a feature "3216=黑色" with fields s1, 16.50,
// empty, 7 and 2 gives "3216=黑色|s1|16.50||7|2". For two-level SKUs, base and child are the same
// path, which is the children element currently first.
std::string Sku(const XmlDocument& doc, const std::string& feature, const std::string& base,
                const std::string& child) {
    std::string line = feature + "|";
    if (!child.empty())
        line += doc.textAt(child + "/fid") + "=" + doc.textAt(child + "/value") + "|";
    for (const char* field : {"specId", "price", "retailPrice", "canBookCount", "saleCount"})
        line += doc.textAt(base + "/" + field) + (std::string(field) == "saleCount" ? "" : "|");
    return line;
}

// Reads the answer in the order of the mapping (type 4 block) and then the picture step.
OfferReads ReadLikeTheMapping(XmlDocument& doc) {
    // textAt and childCount act on the first element a path matches. Removing each repeated
    // element after reading it therefore brings the next one to the front.
    OfferReads r;
    r.subject = doc.textAt(P + "/subject");
    r.amount = doc.textAt(P + "/amount");
    r.productUnitWeight = doc.textAt(P + "/productUnitWeight");

    const std::string features = P + "/productFeatureList";
    // The loop ends when the first remaining element has no children, including when none is left.
    while (doc.childCount(features) > 0) {
        r.features.emplace_back(doc.textAt(features + "/fid"), doc.textAt(features + "/value"));
        doc.removeAt(features);
    }
    const std::string ranges = P + "/priceRanges";
    while (doc.childCount(ranges) > 0) {
        r.ranges.emplace_back(doc.textAt(ranges + "/range"), doc.textAt(ranges + "/price"));
        doc.removeAt(ranges);
    }
    r.unit = doc.textAt(P + "/unit");
    r.retailPrice = doc.textAt(P + "/retailPrice/amount");

    const std::string sku = P + "/skuArray";
    // One pass per skuArray; its fid and value become the "F=V" prefix of every line it yields.
    while (doc.childCount(sku) > 0) {
        const std::string feature = doc.textAt(sku + "/fid") + "=" + doc.textAt(sku + "/value");
        // Two-level SKUs: each children element gives one line and is then removed.
        while (doc.childCount(sku + "/children") > 0) {
            r.skus.push_back(Sku(doc, feature, sku + "/children", sku + "/children"));
            doc.removeAt(sku + "/children");
        }
        // Single-level SKUs are found through a non-empty saleCount. Removing it ends the loop,
        // and a skuArray with an empty saleCount gives no line.
        while (!doc.textAt(sku + "/saleCount").empty()) {
            r.skus.push_back(Sku(doc, feature, sku, ""));
            doc.removeAt(sku + "/saleCount");
        }
        // The whole skuArray goes, so the next one is first on the following pass.
        doc.removeAt(sku);
    }

    // "@1" steps to the first child by position, whatever its name. The first child of skuPics/@1
    // is named after the colour, and that child's text is the picture address.
    while (doc.childCount(P + "/skuPics/3216") > 0) {
        std::vector<std::string> names;
        doc.childNames(P + "/skuPics/@1", names);
        // An element under 3216 with no children gives an empty colour instead of reading past the
        // end.
        r.skuPics.emplace_back(names.empty() ? "" : names.front(),
                               doc.textAt(P + "/skuPics/@1/@1"));
        doc.removeAt(P + "/skuPics/3216");
    }

    r.amountOnSale = doc.textAt(P + "/amountOnSale");
    r.postCategryId = doc.textAt(P + "/postCategryId");
    r.sendGoodsId = doc.textAt(P + "/sendGoodsId");
    r.freightTemplateId = doc.textAt(P + "/freightTemplateId");
    r.termOfferProcess = doc.textAt(P + "/termOfferProcess");
    r.isSkuTradeSupported = doc.textAt(P + "/isSkuTradeSupported");

    r.details = doc.textAt(P + "/details");
    // Same read-then-remove walk; each imageList yields its originalImageURI.
    while (doc.childCount(P + "/imageList") > 0) {
        r.pictures.push_back(doc.textAt(P + "/imageList/originalImageURI"));
        doc.removeAt(P + "/imageList");
    }
    return r;
}

// The fixture is read as raw bytes from the XML_TEST_DATA directory, so load sees its declaration
// and encoding untouched.
std::string Fixture() {
    return testing_support::ReadFileBytes(XML_TEST_DATA "/offer_get_answer.xml");
}

// Resumes the search after the inserted text, so a replacement that contains `from` is not scanned
// again. For example, Replace("aa", "a", "ba") gives "baa", then "baba".
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
        text.replace(at, from.size(), to), at += to.size();
    return text;
}

} // namespace

TEST(OfferAnswer, ReadsEveryFieldTheMappingNeeds) {
    XmlDocument doc;
    // The second and third arguments turn on conversion to GBK and quote awareness.
    ASSERT_TRUE(doc.load(Fixture(), true, true));
    // Error answers put msg under the root element, so a good answer has none.
    EXPECT_EQ(doc.textAt("@1/msg"), ""); // a good answer
    const OfferReads r = ReadLikeTheMapping(doc);

    // Entities come back as written, so "&amp;amp;" is not decoded.
    EXPECT_EQ(r.subject, "2024新款304不锈钢保温杯 男女学生便携水杯&amp;amp;茶杯 *定制LOGO*"_gbk);
    EXPECT_EQ(r.amount, "10000");
    EXPECT_EQ(r.productUnitWeight, "0.35");
    EXPECT_EQ(r.features, (Pairs{{"287", "不锈钢"_gbk},
                                 {"346", "500ml"},
                                 {"2176", "礼盒装?"_gbk}, // no GBK form: "?"
                                 {"1398", "  是  "_gbk}}));
    EXPECT_EQ(r.ranges, (Pairs{{"2-99", "12.50"}, {"100-999", "11.00"}, {"≥1000"_gbk, "9.80"}}));
    EXPECT_EQ(r.unit, "个"_gbk);
    EXPECT_EQ(r.retailPrice, "29.90");
    EXPECT_EQ(r.skus,
              (std::vector<std::string>{
                  "3216=星空黑|450=350ml|8a1c2f3e4d5b6a7980a1b2c3d4e5f601|12.50|29.90|500|12"_gbk,
                  "3216=星空黑|450=500ml|8a1c2f3e4d5b6a7980a1b2c3d4e5f602|||320|0"_gbk,
                  "3216=樱花粉|450=350ml|8a1c2f3e4d5b6a7980a1b2c3d4e5f603|13.00|31.00|210|5"_gbk,
              }));
    EXPECT_EQ(r.skuPics,
              (Pairs{{"星空黑"_gbk,
                      "https://cbu01.alicdn.com/img/ibank/O1CN01black_!!2208123456789-0-cib.jpg"},
                     {"樱花粉"_gbk,
                      "https://cbu01.alicdn.com/img/ibank/O1CN01pink_!!2208123456789-0-cib.jpg"}}));
    EXPECT_EQ(r.amountOnSale, "9856");
    EXPECT_EQ(r.postCategryId, "1031910");
    EXPECT_EQ(r.sendGoodsId, "1");
    EXPECT_EQ(r.freightTemplateId, "8123456");
    EXPECT_EQ(r.termOfferProcess, "0");
    EXPECT_EQ(r.isSkuTradeSupported, "true");

    // The description comes back byte for byte: markup, quotes, a bare ">" and entities raw.
    const std::string details =
        "<p style=\"text-align: center;\"><img src=\"https://cbu01.alicdn.com/img/ibank/"
        "O1CN01desc1_!!2208123456789-0-cib.jpg\" alt=\"保温杯\"/></p>\n"
        "<p>产品名称：不锈钢保温杯&nbsp;容量：500ml</p>\n"
        "<div class=\"tip\"><span style=\"color: #ff0000;\">【温馨提示】</span>\"真空\"保温 6-12 "
        "小时 > 普通杯 & 'PP' 杯</div>\n"
        "<p><img src=\"https://cbu01.alicdn.com/img/ibank/O1CN01desc2_!!2208123456789-0-cib.jpg\">"
        "</p>"_gbk;
    EXPECT_EQ(r.details, details);
    EXPECT_EQ(r.pictures, (std::vector<std::string>{
                              "img/ibank/2019/111/222/10001_2208123456789.jpg",
                              "img/ibank/2019/111/333/10002_2208123456789.jpg",
                              "img/ibank/2019/111/444/10003_2208123456789.jpg",
                          }));

    // What is left: every consumed element is gone, the rest keeps its order.
    std::vector<std::string> left;
    // After the walk, the consumed element names must be absent from toReturn while the rest keep
    // their order.
    ASSERT_TRUE(doc.childNames(P, left));
    for (const char* consumed : {"productFeatureList", "priceRanges", "skuArray", "imageList"})
        EXPECT_EQ(std::count(left.begin(), left.end(), consumed), 0) << consumed;
    EXPECT_EQ(left.front(), "offerId");
    EXPECT_EQ(left.back(), "skuPics");
    // skuPics itself stays; only its 3216 children were removed.
    EXPECT_EQ(doc.childCount(P + "/skuPics"), 0u);
    // Fields that the mapping never reads are untouched.
    EXPECT_EQ(doc.textAt(P + "/gmtExpire"), "20990101000000000+0800");
}

TEST(OfferAnswer, SingleLevelSkusAreReadThroughTheirSaleCount) {
    XmlDocument doc;
    ASSERT_TRUE(doc.load("<rsp><Responses><Response><Result><result><toReturn>"
                         "<skuArray><fid>3216</fid><value>黑色</value><specId>s1</specId>"
                         "<price>16.50</price><retailPrice></retailPrice>"
                         "<canBookCount>7</canBookCount><saleCount>2</saleCount></skuArray>"
                         "<skuArray><fid>3216</fid><value>白色</value><specId>s2</specId>"
                         "<price></price><canBookCount>0</canBookCount><saleCount>0</saleCount>"
                         "</skuArray>"
                         "<skuArray><fid>3216</fid><value>无销量</value><saleCount></saleCount>"
                         "</skuArray>"
                         "</toReturn></result></Result></Response></Responses></rsp>"));
    // The third skuArray has an empty saleCount, so it adds no line but is still removed at the
    // end of its pass.
    const OfferReads r = ReadLikeTheMapping(doc);
    EXPECT_EQ(r.skus,
              (std::vector<std::string>{"3216=黑色|s1|16.50||7|2"_gbk, "3216=白色|s2|||0|0"_gbk}));
    EXPECT_EQ(doc.childCount(P + "/skuArray"), 0u);
    EXPECT_TRUE(r.features.empty());
    EXPECT_TRUE(r.skuPics.empty());
}

TEST(OfferAnswer, ErrorAnswerCarriesItsMessageUnderTheRoot) {
    XmlDocument doc;
    ASSERT_TRUE(doc.load("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<error_response>\n"
                         "  <code>401</code>\n  <msg>签名无效</msg>\n</error_response>\n"));
    EXPECT_EQ(doc.textAt("@1/msg"), "签名无效"_gbk);
    // None of the mapping's paths start at error_response, so every field stays empty.
    const OfferReads r = ReadLikeTheMapping(doc);
    EXPECT_EQ(r.subject, "");
    EXPECT_TRUE(r.skus.empty());
    // The type 5 SKU path of another answer shape finds nothing here either.
    EXPECT_EQ(doc.childCount("item_get_response/item/skus"), 0u);
    EXPECT_EQ(doc.textAt("item_get_response/item/skus/@1/price"), "");
}

TEST(OfferAnswer, ReloadingForTheNextProductKeepsNothingOfThePrevious) {
    XmlDocument doc;
    ASSERT_TRUE(doc.load(Fixture()));
    // This first read removes elements from the document. The reload below must bring back the
    // full answer from the new text.
    ReadLikeTheMapping(doc);
    const std::string second =
        Replace(Replace(Fixture(), "星空黑", "天空蓝"), "O1CN01black", "O1CN01blue");
    ASSERT_TRUE(doc.load(second));
    const OfferReads r = ReadLikeTheMapping(doc);
    ASSERT_EQ(r.skuPics.size(), 2u);
    EXPECT_EQ(r.skuPics[0].first, "天空蓝"_gbk);
    EXPECT_NE(r.skuPics[0].second.find("O1CN01blue"), std::string::npos);
    EXPECT_EQ(r.skus.size(), 3u);
    EXPECT_EQ(r.features.size(), 4u);
}

TEST(OfferAnswer, TheSameAnswerDeclaredGb2312IsReadAsItIs) {
    const std::string gbk = text::Utf8ToGbk(
        Replace(Replace(Fixture(), "encoding=\"UTF-8\" standalone=\"yes\"", "encoding=\"GB2312\""),
                "🎁", ""));
    XmlDocument doc;
    // The bytes are already GBK and are declared as GB2312, so they come out as they are and match
    // the UTF-8 reads.
    ASSERT_TRUE(doc.load(gbk, true, true));
    const OfferReads r = ReadLikeTheMapping(doc);
    EXPECT_EQ(r.features[2].second, "礼盒装"_gbk);
    EXPECT_EQ(r.skuPics.size(), 2u);
    EXPECT_EQ(r.subject, "2024新款304不锈钢保温杯 男女学生便携水杯&amp;amp;茶杯 *定制LOGO*"_gbk);
}

TEST(OfferAnswer, GbkAnswerWhoseDeclarationSaysMoreIsReadAsUtf8AndRejected) {
    // "gb2312 standalone yes" is not gb2312: the GBK bytes are read as UTF-8, the Chinese tag
    // names of the colour pictures become "?" pieces and their closing tags no longer match.
    const std::string gbk =
        text::Utf8ToGbk(Replace(Fixture(), "encoding=\"UTF-8\"", "encoding=\"gb2312\""));
    XmlDocument doc;
    // With conversion on, the declaration does not read as GB2312, so the bytes are treated as
    // UTF-8 and the load fails.
    EXPECT_FALSE(doc.load(gbk, true, true));
    // Without convertToGbk the same bytes are taken as they are.
    ASSERT_TRUE(doc.load(gbk, false, true));
    // The colour names come back as the file's own GBK bytes.
    EXPECT_EQ(ReadLikeTheMapping(doc).skuPics.front().first, "星空黑"_gbk);
}
