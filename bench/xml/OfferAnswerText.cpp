/*
 * Builds one large, fixed XML answer describing a single offer, in a five-level wrapper around a
 * toReturn element that holds the offer's fields. A seeded Picker supplies every varied value
 * (phrases, colours, picture numbers, counts), so the text comes out byte for byte the same on
 * every run as long as the calls to it keep their order. Element writes each line and does no
 * escaping, so text that must stay literal is either escaped already or wrapped in CDATA, as the
 * HTML description is. The one argument only renames the skuPics entries.
 */
#include "OfferAnswerText.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace xml_bench {
namespace {

// A small fixed generator, so the answer is the same on every run and machine.
class Picker {
public:
    // Multiplies and adds modulo 2^32, since uint32_t wraps, then drops the low 8 bits, leaving a
    // value in 0 to 16777215.
    std::uint32_t next() {
        state_ = state_ * 1103515245u + 12345u;
        return (state_ >> 8) & 0xFFFFFF;
    }
    // The index is next() modulo the list length, so items must not be empty; each call advances
    // the state once.
    template <typename T> const T& from(const std::vector<T>& items) {
        return items[next() % items.size()];
    }

private:
    std::uint32_t state_ = 20240301;
};

// Picked by index, so inserting, removing or reordering entries changes every later pick in the
// text.
const std::vector<std::string> kPhrases = {
    "304不锈钢内胆，安全健康",  "真空保温，长效锁温12小时",   "食品级PP材质，无异味",
    "一键弹盖，单手即可开启",   "防漏硅胶圈，倒置不漏水",     "磨砂外壳，手感细腻防滑",
    "多色可选，满足不同需求",   "支持定制LOGO，企业礼品首选", "工厂直销，品质保证",
    "大容量设计，满足全天饮水", "便携提绳，出行方便",         "礼盒包装，送礼体面",
    "Capacity: 500ml / 750ml",  "Material: stainless steel",  "温馨提示：请勿放入微波炉",
};

const std::vector<std::string> kColours = {"星空黑", "樱花粉", "薄荷绿", "天空蓝", "珍珠白",
                                           "香槟金", "酒红色", "暮光紫", "太空灰", "奶茶色"};
const std::vector<std::string> kSizes = {"350ml",  "500ml",  "750ml",  "1000ml",
                                         "1200ml", "1500ml", "2000ml", "2500ml"};

// Content is inserted as given, with no escaping. Nested elements pass content that starts with
// "\n" and ends in indent spaces, so the closing tag lines up under the opening one.
std::string Element(std::string_view name, std::string_view content, int indent) {
    std::string out(indent, ' ');
    out += "<";
    out += name;
    out += ">";
    out += content;
    out += "</";
    out += name;
    out += ">\n";
    return out;
}

std::string PictureAddress(Picker& pick, std::string_view kind) {
    return "https://cbu01.alicdn.com/img/ibank/O1CN01" + std::string(kind) +
           std::to_string(pick.next()) + "_!!2208123456789-0-cib.jpg";
}

// Appends one of four fragment kinds, chosen by next() % 4, until the length reaches size, so the
// result can pass size by up to one fragment. The raw quotes, > and &amp; in the last kind are
// fine because the caller wraps the whole text in CDATA.
std::string Description(Picker& pick, std::size_t size) {
    std::string html;
    while (html.size() < size) {
        switch (pick.next() % 4) {
        case 0:
            html += "<p style=\"text-align: center;\"><img src=\"" + PictureAddress(pick, "desc") +
                    "\" alt=\"" + pick.from(kPhrases) + "\" width=\"790\" /></p>\n";
            break;
        case 1:
            html += "<p><span style=\"font-size: 14.0px;color: #333333;\">" + pick.from(kPhrases) +
                    "&nbsp;" + pick.from(kPhrases) + "</span></p>\n";
            break;
        case 2:
            html += "<table border=\"1\"><tr><td>颜色</td><td>" + pick.from(kColours) +
                    "</td></tr><tr><td>容量</td><td>" + pick.from(kSizes) + "</td></tr></table>\n";
            break;
        default:
            html += "<div class=\"tip\"><strong>【" + pick.from(kColours) + "】</strong>\"" +
                    pick.from(kPhrases) + "\" &amp; 6-12 小时 > 普通杯</div>\n";
            break;
        }
    }
    return html;
}

} // namespace

// The Picker starts fresh on each call, so two calls with the same argument return the same text.
std::string OfferAnswerText(bool pugixmlNames) {
    Picker pick;
    const int d = 24; // indentation of the fields
    std::string fields;
    fields += Element("offerId", "580123456789", d);
    fields += Element("isPrivate", "false", d);
    fields += Element("detailsUrl", "http://detail.1688.com/offer/580123456789.html", d);
    fields += Element("type", "SALE", d);
    fields += Element("tradeType", "1", d);
    fields += Element("postCategryId", "1031910", d);
    fields += Element("offerStatus", "published", d);
    fields += Element("memberId", "b2b-2208123456789ab12c", d);
    // The &amp;amp; stays as written because Element does not escape, so a parser reading it sees
    // &amp;.
    fields +=
        Element("subject", "2024新款304不锈钢保温杯 男女学生便携水杯&amp;amp;茶杯 *定制LOGO*", d);
    // About 148000 bytes of HTML inside CDATA, which is most of the answer's size.
    fields += Element("details", "<![CDATA[" + Description(pick, 148000) + "]]>", d);
    fields += Element("qualityLevel", "5", d);
    for (int i = 0; i < 6; ++i) {
        std::string image = "\n";
        const std::string base = "img/ibank/2019/111/" + std::to_string(200 + i) + "/1000" +
                                 std::to_string(i) + "_2208123456789";
        image += Element("size64x64URL", base + ".64x64.jpg", d + 4);
        image += Element("size310x310URL", base + ".310x310.jpg", d + 4);
        image += Element("originalImageURI", base + ".jpg", d + 4);
        fields += Element("imageList", image + std::string(d, ' '), d);
    }
    for (int i = 0; i < 40; ++i) {
        const std::string feature = "\n" + Element("fid", std::to_string(287 + i * 31), d + 4) +
                                    Element("value", pick.from(kPhrases), d + 4) +
                                    std::string(d, ' ');
        fields += Element("productFeatureList", feature, d);
    }
    for (const char* field : {"isOfferSupportOnlineTrade", "isSupportMix"})
        fields += Element(field, "true", d);
    fields += Element("tradingType", "1", d);
    fields += Element("unit", "个", d);
    fields += Element("priceUnit", "元", d);
    fields += Element("amount", "10000", d);
    fields += Element("amountOnSale", "9856", d);
    fields += Element("saledCount", "144", d);
    fields += Element("retailPrice",
                      "\n" + Element("amount", "29.90", d + 4) + Element("cent", "2990", d + 4) +
                          std::string(d, ' '),
                      d);
    // Copied verbatim by Element, so the UTF-8 ≥ sign reaches the output unchanged.
    const char* ranges[][2] = {{"2-99", "12.50"}, {"100-999", "11.00"}, {"≥1000", "9.80"}};
    for (const auto& range : ranges)
        fields += Element("priceRanges",
                          "\n" + Element("range", range[0], d + 4) +
                              Element("price", range[1], d + 4) + std::string(d, ' '),
                          d);
    fields += Element("termOfferProcess", "0", d);
    fields += Element("freightTemplateId", "8123456", d);
    fields += Element("sendGoodsId", "1", d);
    fields += Element("productUnitWeight", "0.35", d);
    fields += Element("isSkuOffer", "true", d);
    fields += Element("isSkuTradeSupported", "true", d);
    int spec = 0;
    // 10 colours times 8 sizes gives 80 children. spec++ runs inside the specId line, so price and
    // retailPrice already see the new value. For the first child, specId ends in 100, spec becomes
    // 1, price is "11.50" and retailPrice "26.90".
    for (const std::string& colour : kColours) {
        std::string sku = "\n" + Element("fid", "3216", d + 4) + Element("value", colour, d + 4);
        for (const std::string& size : kSizes) {
            std::string child = "\n";
            child += Element("fid", "450", d + 8);
            child += Element("value", size, d + 8);
            child += Element("specId",
                             "8a1c2f3e4d5b6a7980a1b2c3d4e5f" + std::to_string(100 + spec++), d + 8);
            child += Element("price", std::to_string(10 + spec % 7) + ".50", d + 8);
            child += Element("retailPrice", std::to_string(25 + spec % 9) + ".90", d + 8);
            child += Element("canBookCount", std::to_string(pick.next() % 1000), d + 8);
            child += Element("saleCount", std::to_string(pick.next() % 100), d + 8);
            sku += Element("children", child + std::string(d + 4, ' '), d + 4);
        }
        fields += Element("skuArray", sku + std::string(d, ' '), d);
    }
    for (const char* gmt :
         {"gmtCreate", "gmtModified", "gmtLastRepost", "gmtApproved", "gmtExpire"})
        fields += Element(gmt, "20240301091500000+0800", d);
    std::string pictures = "\n";
    for (const std::string& colour : kColours)
        pictures += Element(pugixmlNames ? "c3216" : "3216",
                            "\n" + Element(colour, PictureAddress(pick, "sku"), d + 8) +
                                std::string(d + 4, ' '),
                            d + 4);
    fields += Element("skuPics", pictures + std::string(d, ' '), d);

    std::string answer = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    answer += "<rsp>\n<Responses>\n<Response>\n<Result>\n<result>\n";
    // The wrapper lines have no indentation, but these two use 20 spaces, set apart from the d =
    // 24 used for the fields.
    answer += Element("success", "true", 20) + Element("total", "1", 20);
    answer += "<toReturn>\n" + fields + "</toReturn>\n";
    answer += "</result>\n</Result>\n</Response>\n</Responses>\n</rsp>\n";
    return answer;
}

} // namespace xml_bench
