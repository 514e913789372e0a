/*
 * Maps one productInfo object onto an OfferRecord, the record offer.get answers also fill. Each
 * text goes through Text, which reads the member as JsonText gives it and converts it from UTF-8
 * to GBK. Each price passes through the PriceRule before it is written. For package type 4 the
 * helpers assemble the feature, price range, SKU and SKU picture fields as text with every quote
 * doubled. Type 5 gets the retail price and an SKU props marker, and any other type gets only the
 * common fields.
 */
#include "package/ProductInfoMapping.h"

#include "package/OfferMapping.h"
#include "package/ProductInfoAnswer.h"
#include "text/Gbk.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdlib>
#include <optional>

namespace package {
namespace {

using nlohmann::json;

// A member as GBK text.
std::string Text(const json& object, std::string_view name) {
    return text::Utf8ToGbk(JsonText(object, name));
}

const json& Object(const json& object, std::string_view name) {
    return JsonMember(object, name);
}

// The elements of an array member that are objects; nothing for any other member.
std::vector<const json*> Objects(const json& object, std::string_view name) {
    std::vector<const json*> objects;
    const json& array = JsonMember(object, name);
    if (array.is_array())
        for (const json& element : array)
            if (element.is_object())
                objects.push_back(&element);
    return objects;
}

// The whole text must parse as a double: "19.90" gives 19.9, while "", "abc" or "9.5元" give
// nothing, and Lowest skips them.
std::optional<double> NumberOf(const std::string& text) {
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size())
        return std::nullopt;
    return value;
}

// The text of the lowest `field` among `objects`, as written; compared as numbers only.
std::string Lowest(const std::vector<const json*>& objects, std::string_view field) {
    std::string lowest;
    std::optional<double> lowestValue;
    for (const json* object : objects) {
        std::string price = JsonText(*object, field);
        const std::optional<double> value = NumberOf(price);
        // Only a strictly lower value replaces the current one, so among equal prices the first
        // keeps its text. For "10.00" and "8.5" the result is "8.5", still in UTF-8; the callers
        // convert it.
        if (value && (!lowestValue || *value < *lowestValue)) {
            lowestValue = value;
            lowest = std::move(price);
        }
    }
    return lowest;
}

// Gives "0.0000" when the price is empty after the rule, so an SKU's unquoted price slot is never
// left bare.
std::string OrZeroPrice(std::string price) {
    return price.empty() ? std::string("0.0000") : price;
}

// Writes ""name"":""value"" with each quote doubled; name and value go in as they are, without
// escaping.
std::string Pair(const std::string& name, const std::string& value) {
    return "\"\"" + name + "\"\":\"\"" + value + "\"\"";
}

std::string Features(const json& product) {
    std::string features;
    // Every pair is followed by a comma, which MapProductInfo relies on when it appends its own
    // pairs after these.
    for (const json* attribute : Objects(product, "attributes"))
        features += Pair(Text(*attribute, "attributeID"), Text(*attribute, "value")) + ",";
    return features;
}

std::string PriceRanges(const json& saleInfo, const rules::PriceRule& prices) {
    std::string ranges;
    // Each range becomes startQuantity,,price; so ranges from 2 at 10.00 and from 10 at 9.50 give
    // "2,,10.00;10,,9.50;" before the rule changes the prices.
    for (const json* range : Objects(saleInfo, "priceRanges"))
        ranges += Text(*range, "startQuantity") + ",," + prices.apply(Text(*range, "price")) + ";";
    return ranges;
}

std::string SkuList(const json& product, const rules::PriceRule& prices) {
    std::string skus;
    for (const json* sku : Objects(product, "skuInfos")) {
        std::string attributes;
        for (const json* attribute : Objects(*sku, "attributes"))
            attributes += (attributes.empty() ? "" : ",") +
                          Pair(Text(*attribute, "attributeID"), Text(*attribute, "attributeValue"));
        // Every SKU object ends in a comma, the last one too, and saleCount is always 0; price,
        // retailPrice and amountOnSale go in unquoted.
        skus += "{\"\"specAttributes\"\":{" + attributes + "},\"\"specId\"\":\"\"" +
                Text(*sku, "specId") +
                "\"\",\"\"price\"\":" + OrZeroPrice(prices.apply(Text(*sku, "price"))) +
                ",\"\"retailPrice\"\":" + OrZeroPrice(prices.apply(Text(*sku, "retailPrice"))) +
                ",\"\"amountOnSale\"\":" + Text(*sku, "amountOnSale") + ",\"\"saleCount\"\":0},";
    }
    return "[" + skus + "]";
}

std::string PictureAddress(std::string path) {
    if (path.rfind("http://", 0) == 0 || path.rfind("https://", 0) == 0)
        return path;
    if (path.rfind("//", 0) == 0)
        return "https:" + path;
    while (!path.empty() && path.front() == '/')
        path.erase(0, 1);
    return kProductPictureHost + path;
}

// One {value: picture} per SKU attribute value that carries a picture, first seen first, under
// the attribute id of the first of them.
std::string SkuPictures(const json& product) {
    std::string pictures;
    std::string attributeId;
    std::vector<std::string> seen;
    for (const json* sku : Objects(product, "skuInfos"))
        for (const json* attribute : Objects(*sku, "attributes")) {
            const std::string picture = Text(*attribute, "skuImageUrl");
            const std::string value = Text(*attribute, "attributeValue");
            // Values are compared after GBK conversion, so SKUs sharing an attribute value give
            // one picture, taken from the first SKU that carries one.
            if (picture.empty() || std::find(seen.begin(), seen.end(), value) != seen.end())
                continue;
            seen.push_back(value);
            if (attributeId.empty())
                attributeId = Text(*attribute, "attributeID");
            pictures += "{" + Pair(value, PictureAddress(picture)) + "},";
        }
    // When no attribute carried a picture, the fixed id "3216" is used with an empty list:
    // {""3216"":[]}.
    return "{\"\"" + (attributeId.empty() ? std::string("3216") : attributeId) + "\"\":[" +
           pictures + "]}";
}

} // namespace

std::string ProductInfoRetailPrice(const json& product) {
    const json& saleInfo = Object(product, "saleInfo");
    for (std::string_view field : {"retailPrice", "consignPrice"}) {
        std::string price = Text(saleInfo, field);
        if (!price.empty())
            return price;
    }
    std::string lowest = Lowest(Objects(saleInfo, "priceRanges"), "price");
    if (!lowest.empty())
        return text::Utf8ToGbk(lowest);
    // SKU prices are consulted only when no price range has a number; when neither has one, the
    // result is empty.
    return text::Utf8ToGbk(Lowest(Objects(product, "skuInfos"), "price"));
}

OfferRecord MapProductInfo(const json& product, const std::string& offerId, int packageType,
                           const rules::PriceRule& prices) {
    const json& saleInfo = Object(product, "saleInfo");
    const json& shippingInfo = Object(product, "shippingInfo");
    OfferRecord record;
    record.offerId = offerId;
    record.subject = CleanSubject(Text(product, "subject"));
    record.amount = Text(saleInfo, "amountOnSale");
    record.productUnitWeight = Text(shippingInfo, "unitWeight");
    // Only type 4 fills the feature, range, SKU and shipping fields. featureText puts the
    // attribute pairs first, then the price ranges, the unit and the ruled retail price under
    // their fixed ids.
    if (packageType == 4) {
        record.priceRangeText = PriceRanges(saleInfo, prices);
        record.featureText = "{" + Features(product) + Pair("4341", record.priceRangeText) + "," +
                             Pair("1459", Text(saleInfo, "unit")) + "," +
                             Pair("8021", prices.apply(ProductInfoRetailPrice(product))) + "}";
        record.skuText = SkuList(product, prices);
        record.skuPicsText = SkuPictures(product);
        record.amountOnSale = record.amount;
        record.postCategryId = Text(product, "categoryID");
        record.sendGoodsId = Text(shippingInfo, "sendGoodsAddressId");
        record.freightTemplateId = Text(shippingInfo, "freightTemplateID");
        // The comparison is on text, and it matches a numeric 1 too because the reader keeps
        // numbers as strings.
        record.skuTradeFlag = Text(saleInfo, "quoteType") == "1" ? "1" : "0";
    } else if (packageType == 5) {
        record.skuPropsText = ";"; // the legacy answers carry no Taobao SKU list either
        record.retailPrice = prices.apply(ProductInfoRetailPrice(product));
    }
    return record;
}

std::vector<std::string> ProductInfoPictures(const json& product) {
    std::vector<std::string> addresses;
    // When image is absent, JsonMember gives the shared null and the second lookup gives null
    // again, so no pictures come back.
    const json& images = JsonMember(Object(product, "image"), "images");
    if (images.is_array())
        for (const json& image : images)
            if (image.is_string() && !image.get_ref<const std::string&>().empty())
                addresses.push_back(text::Utf8ToGbk(PictureAddress(image.get<std::string>())));
    return addresses;
}

std::string ProductInfoDescription(const json& product) {
    return Text(product, "description");
}

} // namespace package
