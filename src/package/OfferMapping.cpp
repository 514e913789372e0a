/*
 * Turns one offer.get XML answer into an OfferRecord. AnswerReader prefixes every relative path
 * with kAnswerPrefix. Each list builder loops while the first remaining repeated element has
 * children, reads it, then removes it, so each loop ends when its list is used up. MapOffer runs
 * the type 4 builders in a fixed order, or reads the type 5 SKUs by index. Every price goes
 * through the PriceRule before it is written.
 */
#include "package/OfferMapping.h"

#include "text/Gbk.h"
#include "text/TextOps.h"

namespace package {

using namespace text::literals;

namespace {

// Reads the fields of the offer by paths relative to the answer prefix.
class AnswerReader {
public:
    explicit AnswerReader(xml::XmlDocument& document) : document_(document) {}

    // text, childCount, removeAt and childNames all go through path, so callers name only the part
    // after the answer prefix.
    std::string text(std::string_view relative) const { return document_.textAt(path(relative)); }
    // The loop condition of a repeated element: the first remaining one has a child.
    bool hasChildren(std::string_view relative) const {
        return document_.childCount(path(relative)) > 0;
    }
    void remove(std::string_view relative) { document_.removeAt(path(relative)); }
    std::string firstChildName(std::string_view relative) const {
        std::vector<std::string> names;
        document_.childNames(path(relative), names);
        // Empty when the element has no children.
        return names.empty() ? std::string() : names.front();
    }

private:
    // Example: "unit" becomes kAnswerPrefix followed by "/unit".
    static std::string path(std::string_view relative) {
        std::string full(kAnswerPrefix);
        full += '/';
        full += relative;
        return full;
    }

    xml::XmlDocument& document_;
};

std::string OrZeroPrice(std::string price) {
    // SkuObject writes prices unquoted, so an empty one becomes 0.0000 rather than nothing after
    // the colon.
    return price.empty() ? std::string("0.0000") : price;
}

// Position of the last occurrence of `needle`, at character boundaries.
std::size_t FindLast(std::string_view text, std::string_view needle) {
    // Scans forward with FindExact, restarting just past each hit, and keeps the last hit; npos
    // when the needle never occurs.
    std::size_t last = std::string_view::npos;
    for (std::size_t hit = text::FindExact(text, needle); hit != std::string_view::npos;
         hit = text::FindExact(text, needle, hit + needle.size()))
        last = hit;
    return last;
}

std::string ProductFeatures(AnswerReader& answer) {
    // Each feature becomes a "fid":"value" pair with doubled quotes and a trailing comma, which
    // FeatureMap relies on before its own pairs.
    std::string features;
    while (answer.hasChildren("productFeatureList")) {
        features += "\"\"" + answer.text("productFeatureList/fid") + "\"\":\"\"" +
                    answer.text("productFeatureList/value") + "\"\",";
        answer.remove("productFeatureList");
    }
    return features;
}

// The product features followed by the price ranges (4341), the unit (1459) and the retail
// price (8021), in braces.
std::string FeatureMap(AnswerReader& answer, std::string features,
                       const std::string& priceRangeText, const rules::PriceRule& prices) {
    // The incoming features already end in a comma, so the fixed pairs follow directly; only the
    // last pair has no comma before the brace.
    features += "\"\"4341\"\":\"\"" + priceRangeText + "\"\",";
    features += "\"\"1459\"\":\"\"" + answer.text("unit") + "\"\",";
    features += "\"\"8021\"\":\"\"" + prices.apply(answer.text("retailPrice/amount")) + "\"\"";
    return "{" + features + "}";
}

std::string PriceRanges(AnswerReader& answer, const rules::PriceRule& prices) {
    // Each range gives start,,price; for example, range "10-99" at price 2.5, under a rule that
    // leaves it unchanged, gives "10,,2.5;".
    std::string ranges;
    while (answer.hasChildren("priceRanges")) {
        ranges += RangeStartQuantity(answer.text("priceRanges/range"));
        ranges += ",,";
        ranges += prices.apply(answer.text("priceRanges/price"));
        ranges += ";";
        answer.remove("priceRanges");
    }
    return ranges;
}

// One SKU object: its attribute pairs (already joined), then the numbers read below
// `base`.
std::string SkuObject(const std::string& attributes, AnswerReader& answer, const std::string& base,
                      const rules::PriceRule& prices) {
    // The attribute pairs go inside specAttributes. specId is quoted, the numbers are not, and
    // each object ends with a comma.
    return "{\"\"specAttributes\"\":{" + attributes + "},\"\"specId\"\":\"\"" +
           answer.text(base + "/specId") +
           "\"\",\"\"price\"\":" + OrZeroPrice(prices.apply(answer.text(base + "/price"))) +
           ",\"\"retailPrice\"\":" + OrZeroPrice(prices.apply(answer.text(base + "/retailPrice"))) +
           ",\"\"amountOnSale\"\":" + answer.text(base + "/canBookCount") +
           ",\"\"saleCount\"\":" + answer.text(base + "/saleCount") + "},";
}

std::string SkuList(AnswerReader& answer, const rules::PriceRule& prices) {
    std::string skus;
    // A first-level SKU with children gives one object per child, whose attributes are the
    // parent's pair plus the child's. Its own saleCount gives objects carrying only the parent's
    // pair.
    while (answer.hasChildren("skuArray")) {
        const std::string feature = "\"\"" + answer.text("skuArray/fid") + "\"\":\"\"" +
                                    answer.text("skuArray/value") + "\"\"";
        while (answer.hasChildren("skuArray/children")) {
            const std::string attributes = feature + ",\"\"" +
                                           answer.text("skuArray/children/fid") + "\"\":\"\"" +
                                           answer.text("skuArray/children/value") + "\"\"";
            skus += SkuObject(attributes, answer, "skuArray/children", prices);
            answer.remove("skuArray/children");
        }
        // Removing saleCount after each object is what moves this loop on.
        while (!answer.text("skuArray/saleCount").empty()) {
            skus += SkuObject(feature, answer, "skuArray", prices);
            answer.remove("skuArray/saleCount");
        }
        answer.remove("skuArray");
    }
    return "[" + skus + "]";
}

std::string ColourPictures(AnswerReader& answer) {
    std::string pictures;
    // Each pass removes skuPics/3216; the name and text come from the first child of skuPics.
    while (answer.hasChildren("skuPics/3216")) {
        pictures += "{\"\"" + answer.firstChildName("skuPics/@1") + "\"\":\"\"" +
                    answer.text("skuPics/@1/@1") + "\"\"},";
        answer.remove("skuPics/3216");
    }
    return "{\"\"3216\"\":[" + pictures + "]}";
}

// price:quantity:outer_id:properties; of every SKU, built from the last SKU to the first.
std::string SkuProperties(const xml::XmlDocument& document, const rules::PriceRule& prices) {
    // Reads the document directly by absolute path and 1-based index "@k". Counting down while
    // prepending keeps document order. With no SKUs, the result is just ";".
    const std::string skusPath = "item_get_response/item/skus";
    const std::size_t count = document.childCount(skusPath);
    std::string properties;
    for (std::size_t k = count; k >= 1; --k) {
        const std::string sku = skusPath + "/@" + std::to_string(k);
        properties = text::TrimSpaces(prices.apply(document.textAt(sku + "/price")) + ":" +
                                      document.textAt(sku + "/quantity") + ":" +
                                      document.textAt(sku + "/outer_id") + ":" +
                                      document.textAt(sku + "/properties") + ";" + properties);
    }
    return properties + ";";
}

// The characters * | < > ? become spaces: the row's quote placeholder "|*|" and the picture
// names cannot carry them.
std::string SpacesForRowCharacters(std::string text) {
    // Each character becomes one space, so the text keeps its length.
    for (const char* character : {"*", "|", "<", ">", "?"})
        text = text::ReplaceAll(text, character, " ");
    return text;
}

} // namespace

std::string CleanSubject(std::string_view subject) {
    // "&amp;" goes before "amp;" so that the whole entity becomes one space: "A&amp;B" gives "A
    // B".
    std::string cleaned = text::ReplaceAll(subject, "&amp;", " ");
    cleaned = text::ReplaceAll(cleaned, "amp;", "");
    cleaned = text::ReplaceAll(cleaned, "&apos;", "'");
    return SpacesForRowCharacters(std::move(cleaned));
}

std::string RetitleSubject(std::string_view subject, const rules::TitleRules& titles,
                           const rules::ForbiddenWords* forbidden) {
    // An empty subject is an answer without a product: it must stay without a row.
    if (subject.empty() || (titles.leavesTitlesAlone() && !forbidden))
        return std::string(subject);
    // One space for one character: the title keeps the width the rules gave it.
    return SpacesForRowCharacters(titles.apply(subject, forbidden));
}

std::string RangeStartQuantity(std::string_view range) {
    // dash > 0 rejects a leading "-", which falls through to the "≥" form; for example, "≥100"
    // gives "100".
    const std::size_t dash = text::FindExact(range, "-");
    if (dash != std::string_view::npos && dash > 0)
        return std::string(range.substr(0, dash));
    // Converted once; its byte length is skipped after the hit.
    static const std::string kAtLeast = "≥"_gbk;
    const std::size_t atLeast = FindLast(range, kAtLeast);
    if (atLeast == std::string_view::npos)
        return {};
    return std::string(range.substr(atLeast + kAtLeast.size()));
}

OfferRecord MapOffer(xml::XmlDocument& document, const std::string& offerId, int packageType,
                     const rules::PriceRule& prices) {
    AnswerReader answer(document);
    OfferRecord record;
    record.offerId = offerId;
    record.subject = CleanSubject(answer.text("subject"));
    record.amount = answer.text("amount");
    record.productUnitWeight = answer.text("productUnitWeight");
    // Features are read before the ranges because FeatureMap appends the range text to them. Each
    // builder consumes its own elements before the next one reads.
    if (packageType == 4) {
        std::string features = ProductFeatures(answer);
        record.priceRangeText = PriceRanges(answer, prices);
        record.featureText = FeatureMap(answer, std::move(features), record.priceRangeText, prices);
        record.skuText = SkuList(answer, prices);
        record.skuPicsText = ColourPictures(answer);
        record.amountOnSale = answer.text("amountOnSale");
        record.postCategryId = answer.text("postCategryId");
        record.sendGoodsId = answer.text("sendGoodsId");
        record.freightTemplateId = answer.text("freightTemplateId");
        record.termOfferProcess = answer.text("termOfferProcess");
        // Only the exact text "true" gives "1"; an absent or other value gives "0".
        record.skuTradeFlag = answer.text("isSkuTradeSupported") == "true" ? "1" : "0";
    } else if (packageType == 5) {
        record.skuPropsText = SkuProperties(document, prices);
        record.retailPrice = prices.apply(answer.text("retailPrice/amount"));
    }
    return record;
}

} // namespace package
