// A productInfo answer read into the record: the field table, error answers and bad input.

#include "package/ProductInfoMapping.h"
#include "package/ProductInfoAnswer.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace package;
using namespace text::literals;

namespace {

// A product as the distribution operation answers it; numbers as the gateway writes them,
// some as strings.
const char kAnswer[] = R"({"productInfo":{
  "productID": 610000000001, "subject": "保温杯&amp;amp;水壶*特价", "categoryID": 1031910,
  "description": "<p>详情</p>",
  "attributes": [{"attributeID": 287, "attributeName": "材质", "value": "不锈钢"},
                 {"attributeID": "346", "value": "500ml"}],
  "image": {"images": ["img/ibank/a.jpg", "https://x.example/b.png", "//y.example/c.gif"]},
  "skuInfos": [
    {"attributes": [{"attributeID": 3216, "attributeValue": "红色",
                     "skuImageUrl": "img/ibank/red.jpg"},
                    {"attributeID": 450, "attributeValue": "S"}],
     "specId": "s1", "price": 15.00, "retailPrice": "19.90", "amountOnSale": 120},
    {"attributes": [{"attributeID": 3216, "attributeValue": "红色",
                     "skuImageUrl": "img/ibank/red.jpg"},
                    {"attributeID": 450, "attributeValue": "M"}],
     "specId": "s2", "amountOnSale": "7"}],
  "saleInfo": {"amountOnSale": 480, "unit": "个", "retailPrice": 19.90, "quoteType": 1,
               "priceRanges": [{"startQuantity": 1, "price": "12.50"},
                               {"startQuantity": "100", "price": 11.00}]},
  "shippingInfo": {"unitWeight": 0.350, "sendGoodsAddressId": 5001,
                   "freightTemplateID": "6001"}},
 "success": true})";

// Reads a 200 answer for the fixed id and maps it with the given package type. If the answer is no
// product, the kind check fails and an empty record comes back, so the field checks that follow
// fail rather than dereference nothing.
OfferRecord Map(const std::string& body, int type) {
    const ProductInfoAnswer answer = ReadProductInfoAnswer(200, body, "610000000001");
    EXPECT_EQ(answer.kind, ProductInfoAnswer::Kind::Product) << answer.message;
    return answer.product ? MapProductInfo(*answer.product, "610000000001", type) : OfferRecord{};
}

} // namespace

TEST(ProductInfoMapping, EveryFieldOfTheTable) {
    const OfferRecord four = Map(kAnswer, 4);
    // The doubly escaped "&amp;amp;" and the '*' each end as a single space, and the result is
    // GBK.
    EXPECT_EQ(four.subject, "保温杯 水壶 特价"_gbk);
    // The amount comes from saleInfo.amountOnSale (480), not from the SKU stocks of 120 and 7.
    EXPECT_EQ(four.amount, "480");
    EXPECT_EQ(four.productUnitWeight, "0.350"); // the digits as written
    // Each range becomes "startQuantity,,price;" whether its fields are strings or numbers, so
    // "100" and 11.00 give "100,,11.00;".
    EXPECT_EQ(four.priceRangeText, "1,,12.50;100,,11.00;");
    // Attributes are keyed by id, and the string id "346" counts like the numeric 287. Fixed ids
    // follow for the price ranges, the unit and the retail price. Inner quotes are doubled.
    EXPECT_EQ(four.featureText, "{\"\"287\"\":\"\"不锈钢\"\",\"\"346\"\":\"\"500ml\"\","
                                "\"\"4341\"\":\"\"1,,12.50;100,,11.00;\"\",\"\"1459\"\":\"\"个\"\","
                                "\"\"8021\"\":\"\"19.90\"\"}"_gbk);
    // For each SKU: spec attributes by id, and 0.0000 where price or retailPrice is absent. The
    // string stock "7" is written bare, saleCount is always 0, and every element, the last
    // included, is followed by a comma.
    EXPECT_EQ(four.skuText,
              "[{\"\"specAttributes\"\":{\"\"3216\"\":\"\"红色\"\",\"\"450\"\":\"\"S\"\"},"
              "\"\"specId\"\":\"\"s1\"\",\"\"price\"\":15.00,\"\"retailPrice\"\":19.90,"
              "\"\"amountOnSale\"\":120,\"\"saleCount\"\":0},"
              "{\"\"specAttributes\"\":{\"\"3216\"\":\"\"红色\"\",\"\"450\"\":\"\"M\"\"},"
              "\"\"specId\"\":\"\"s2\"\",\"\"price\"\":0.0000,\"\"retailPrice\"\":0.0000,"
              "\"\"amountOnSale\"\":7,\"\"saleCount\"\":0},]"_gbk);
    // Pictures are grouped by attribute id. Both SKUs carry the same red image, and it appears
    // once, with the relative path prefixed by the fixed picture host.
    EXPECT_EQ(
        four.skuPicsText,
        "{\"\"3216\"\":[{\"\"红色\"\":\"\"https://cbu01.alicdn.com/img/ibank/red.jpg\"\"},]}"_gbk);
    EXPECT_EQ(four.postCategryId, "1031910");
    EXPECT_EQ(four.sendGoodsId, "5001");
    EXPECT_EQ(four.freightTemplateId, "6001");
    EXPECT_EQ(four.amountOnSale, "480");
    EXPECT_EQ(four.skuTradeFlag, "1");

    // Package type 5 fills retailPrice from saleInfo, and for this product its SKU props text is
    // only ";".
    const OfferRecord five = Map(kAnswer, 5);
    EXPECT_EQ(five.retailPrice, "19.90");
    EXPECT_EQ(five.skuPropsText, ";");

    const ProductInfoAnswer answer = ReadProductInfoAnswer(200, kAnswer, "610000000001");
    // A relative path gets the https host prefix, an https URL stays as it is, and a "//" URL gets
    // "https:". The order is kept.
    EXPECT_EQ(ProductInfoPictures(*answer.product),
              (std::vector<std::string>{"https://cbu01.alicdn.com/img/ibank/a.jpg",
                                        "https://x.example/b.png", "https://y.example/c.gif"}));
    // The description keeps its HTML unchanged and is converted to GBK.
    EXPECT_EQ(ProductInfoDescription(*answer.product), "<p>详情</p>"_gbk);
}

// saleInfo.retailPrice comes first, then consignPrice, then the price ranges, and only then the
// SKU prices. saleInfo set to null is tolerated, and skuInfos that is not an array gives an empty
// price.
TEST(ProductInfoMapping, RetailPriceFallsBackInOrder) {
    struct Case {
        const char* product;
        const char* price;
    } cases[] = {
        {R"({"saleInfo":{"retailPrice":"9.90","consignPrice":"8"}})", "9.90"},
        {R"({"saleInfo":{"consignPrice":8.50,"priceRanges":[{"price":"1"}]}})", "8.50"},
        {R"({"saleInfo":{"priceRanges":[{"price":"12.50"},{"price":"11.00"}]},
             "skuInfos":[{"price":"1"}]})",
         "11.00"},
        {R"({"saleInfo":null,"skuInfos":[{"price":"3.10"},{"price":2.90},{"price":"x"}]})", "2.90"},
        {R"({"skuInfos":"none"})", ""},
    };
    for (const Case& c : cases) {
        // Numbers are kept as written, which is why 8.50 comes back as "8.50" and not 8.5.
        const auto product = ParseJsonKeepingNumbers(c.product);
        ASSERT_TRUE(product) << c.product;
        EXPECT_EQ(ProductInfoRetailPrice(*product), c.price) << c.product;
    }
}

// Covers each error form: the gateway's error_code pair, success false with code and message,
// errorCode and errorMsg, and success as the string "false". A non-200 status yields code "HTTP
// <status>" even with a product body. Truncated JSON, non-JSON and an array all read as "not a
// whole JSON object". A mismatched or absent id is named in the message. Status 0 with an empty
// body is NoAnswer, and only the last case is a product.
TEST(ProductInfoAnswer, ErrorAnswersInEveryForm) {
    struct Case {
        int status;
        std::string body;
        ProductInfoAnswer::Kind kind;
        std::string code;
        std::string message;
    } cases[] = {
        {400,
         R"js({"error_code":"gw.APIACLDecline","error_message":"AppKey is not allowed(acl)"})js",
         ProductInfoAnswer::Kind::Error, "gw.APIACLDecline", "AppKey is not allowed(acl)"},
        {200, R"({"success":false,"code":"ProductNotInPushedList","message":"not pushed"})",
         ProductInfoAnswer::Kind::Error, "ProductNotInPushedList", "not pushed"},
        {200, R"({"errorCode":"500_002","errorMsg":"Offer not found"})",
         ProductInfoAnswer::Kind::Error, "500_002", "Offer not found"},
        {200, R"({"success":"false","message":"busy"})", ProductInfoAnswer::Kind::Error, "",
         "busy"},
        {502, "<html>Bad gateway</html>", ProductInfoAnswer::Kind::Error, "HTTP 502",
         "the answer is not a whole JSON object"},
        {500, R"({"productInfo":{"productID":"610000000001"}})", ProductInfoAnswer::Kind::Error,
         "HTTP 500", ""},
        {200, R"({"productInfo":{"productID":"610000000001","subject":"x"})",
         ProductInfoAnswer::Kind::Error, "", "the answer is not a whole JSON object"},
        {200, "not json", ProductInfoAnswer::Kind::Error, "",
         "the answer is not a whole JSON object"},
        {200, "[1,2]", ProductInfoAnswer::Kind::Error, "", "the answer is not a whole JSON object"},
        {200, R"({"productInfo":null,"success":true})", ProductInfoAnswer::Kind::Error, "",
         "the answer carries no productInfo"},
        {200, R"({"productInfo":{"productID":610000000002},"success":true})",
         ProductInfoAnswer::Kind::Error, "",
         "the answer is for product 610000000002, not 610000000001"},
        {200, R"({"productInfo":{"subject":"no id"}})", ProductInfoAnswer::Kind::Error, "",
         "the answer is for product , not 610000000001"},
        {0, "", ProductInfoAnswer::Kind::NoAnswer, "", ""},
        {200, R"({"productInfo":{"productID":"610000000001"},"success":true})",
         ProductInfoAnswer::Kind::Product, "", ""},
    };
    for (const Case& c : cases) {
        // The same expected id is passed every time, so the mismatch cases differ only in what the
        // body names.
        const ProductInfoAnswer answer = ReadProductInfoAnswer(c.status, c.body, "610000000001");
        EXPECT_EQ(answer.kind, c.kind) << c.body;
        EXPECT_EQ(answer.code, c.code) << c.body;
        EXPECT_EQ(answer.message, c.message) << c.body;
    }
}

TEST(ProductInfoMapping, NullsWrongKindsAndEscapesAreReadSafely) {
    // Here unit and priceRanges are null, shippingInfo is an array, attributes is an object,
    // skuInfos holds null and 7, and image is null. None of these may throw.
    const OfferRecord record =
        Map(R"({"productInfo":{"productID":"610000000001","subject":"\u4e2d\ud83d\ude00\u6587",
                "saleInfo":{"amountOnSale":"12","unit":null,"priceRanges":null,
                            "quoteType":"1"},
                "shippingInfo":[],"attributes":{"attributeID":1},
                "skuInfos":[null,7,{"attributes":null,"specId":99,"price":"1.5"}],
                "image":null}})",
            4);
    // A character GBK cannot hold becomes "?", which the subject cleaning turns into a space.
    EXPECT_EQ(record.subject, "中 文"_gbk);
    // A string stock of "12" is taken as it is.
    EXPECT_EQ(record.amount, "12");
    // The weight is empty because shippingInfo is not an object.
    EXPECT_EQ(record.productUnitWeight, "");
    // A null priceRanges gives empty range text.
    EXPECT_EQ(record.priceRangeText, "");
    // Only the object SKU is written, with null and 7 left out. The numeric specId 99 is quoted as
    // "99", the string price "1.5" is written bare, and the absent stock leaves nothing after its
    // colon.
    EXPECT_EQ(record.skuText, "[{\"\"specAttributes\"\":{},\"\"specId\"\":\"\"99\"\",\"\"price\"\":"
                              "1.5,\"\"retailPrice\"\":0.0000,\"\"amountOnSale\"\":,"
                              "\"\"saleCount\"\":0},]");
    // The flag is the same as for the full answer, though quoteType is now the string "1".
    EXPECT_EQ(record.skuTradeFlag, "1");

    // A lone surrogate is no JSON text.
    EXPECT_FALSE(ParseJsonKeepingNumbers(R"({"a":"\ud83d"})"));
    // Big numbers keep every digit.
    const auto big = ParseJsonKeepingNumbers(R"({"n":123456789012345678901234567890.10})");
    // Checked first so the dereference below never meets a failed parse.
    ASSERT_TRUE(big);
    // The text keeps every digit and the trailing zero, more than a double could hold.
    EXPECT_EQ(JsonText(*big, "n"), "123456789012345678901234567890.10");
}

TEST(ProductInfoMapping, ImageListsOfNoneAndAHundred) {
    // An empty image array must give no pictures, not a failure.
    nlohmann::json product = {{"productID", "1"}, {"image", {{"images", nlohmann::json::array()}}}};
    EXPECT_TRUE(ProductInfoPictures(product).empty());
    // Each path is relative, so each gets the host prefix; the test checks the count and both ends
    // for order.
    for (int i = 0; i < 100; ++i)
        product["image"]["images"].push_back("img/" + std::to_string(i) + ".jpg");
    const auto pictures = ProductInfoPictures(product);
    ASSERT_EQ(pictures.size(), 100u);
    EXPECT_EQ(pictures.front(), "https://cbu01.alicdn.com/img/0.jpg");
    EXPECT_EQ(pictures.back(), "https://cbu01.alicdn.com/img/99.jpg");
}

TEST(ProductInfoMapping, TenMegabyteDescriptionComesWhole) {
    // A 10 MiB description must come through reading and mapping uncut.
    const std::string description(10 * 1024 * 1024, 'x');
    const std::string body =
        R"({"productInfo":{"productID":"610000000001","description":")" + description + R"("}})";
    const ProductInfoAnswer answer = ReadProductInfoAnswer(200, body, "610000000001");
    ASSERT_EQ(answer.kind, ProductInfoAnswer::Kind::Product);
    // Only the size is compared; the text is all ASCII 'x', so GBK keeps the length.
    EXPECT_EQ(ProductInfoDescription(*answer.product).size(), description.size());
}
