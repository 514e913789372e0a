/*
 * Tests MapOffer, which reads an answer loaded into an xml::XmlDocument into an OfferRecord whose
 * text fields are already laid out for a package row. Type 4 and type 5 read different parts of
 * the answer. MapOffer removes the repeated elements it reads and leaves the details and image
 * list for later steps, so the tests also inspect the document afterwards. Empty or broken answers
 * give an empty subject, and FormatPackageRow then gives no row. The CleanSubject and
 * RangeStartQuantity helpers are tested on their own. Expected texts are GBK through the _gbk
 * literal.
 */
#include "package/OfferMapping.h"
#include "package/PackageWriter.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>

using namespace package;
using namespace text::literals;

namespace {

// An offer.get answer in UTF-8 with every shape the mapping reads. The third feature has no
// children, which ends the feature loop: the fourth is never read.
constexpr char kOfferAnswer[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<rsp><Responses><Response><Result><result><toReturn>
<subject><![CDATA[A&amp;amp;B*C|D<E>F?G&apos;s 红杯"大"]]></subject>
<amount>1000</amount>
<productUnitWeight>0.5</productUnitWeight>
<productFeatureList><fid>287</fid><value>红色</value></productFeatureList>
<productFeatureList><fid>1398</fid><value>陶瓷</value></productFeatureList>
<productFeatureList></productFeatureList>
<productFeatureList><fid>9</fid><value>never read</value></productFeatureList>
<priceRanges><range>1-99</range><price>12.50</price></priceRanges>
<priceRanges><range>≥100</range><price>11.00</price></priceRanges>
<unit>个</unit>
<retailPrice><amount>15.00</amount><currency>CNY</currency></retailPrice>
<skuArray><fid>3216</fid><value>红色</value>
  <children><fid>450</fid><value>S</value><specId>s1</specId><price>10.5</price><retailPrice></retailPrice><canBookCount>100</canBookCount><saleCount>3</saleCount></children>
  <children><fid>450</fid><value>M</value><specId>s2</specId><price></price><retailPrice>20</retailPrice><canBookCount>50</canBookCount><saleCount>0</saleCount></children>
</skuArray>
<skuArray><fid>3216</fid><value>蓝色</value><specId>s3</specId><price>9</price><retailPrice>19</retailPrice><canBookCount>7</canBookCount><saleCount>1</saleCount></skuArray>
<skuPics><3216><红色>http://img.example/red.jpg</红色></3216><3216><蓝色>http://img.example/blue.jpg</蓝色></3216></skuPics>
<amountOnSale>500</amountOnSale>
<postCategryId>1031910</postCategryId>
<sendGoodsId>77</sendGoodsId>
<freightTemplateId>1</freightTemplateId>
<termOfferProcess>90</termOfferProcess>
<isSkuTradeSupported>true</isSkuTradeSupported>
<details><![CDATA[<p>detail</p>]]></details>
<imageList><originalImageURI>http://img.example/1.jpg</originalImageURI></imageList>
<imageList><originalImageURI>http://img.example/2.jpg</originalImageURI></imageList>
</toReturn></result></Result></Response></Responses></rsp>)";

const std::string kPrefix(kAnswerPrefix);

// EXPECT rather than ASSERT, so the document is returned even when loading fails.
xml::XmlDocument Loaded(std::string_view bytes) {
    xml::XmlDocument document;
    EXPECT_TRUE(document.load(bytes, true, true));
    return document;
}

} // namespace

TEST(CleanSubject, StepsInOrder) {
    struct Case {
        std::string subject, expected;
    } cases[] = {
        {"A&amp;amp;B", "A B"}, // "&amp;" then "amp;": one space
        {"x*y|z<a>b?c", "x y z a b c"}, {"Tom&apos;s \"best\", 2", "Tom's \"best\", 2"},
        {"&AMP; &lt;", "&AMP; &lt;"},   {"表格|杯子"_gbk, "表格 杯子"_gbk},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CleanSubject(c.subject), c.expected) << c.subject;
}

TEST(RangeStartQuantity, DashThenAtLeastSign) {
    struct Case {
        std::string range, expected;
    } cases[] = {
        {"1-99", "1"}, {"≥100"_gbk, "100"}, {"-5", ""},        {"-≥7"_gbk, "7"},
        {"2-", "2"},   {"10", ""},          {"≥1≥2"_gbk, "2"}, {"≥10-20"_gbk, "≥10"_gbk},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RangeStartQuantity(c.range), c.expected) << c.range;
}

TEST(MapOffer, BusinessAssistantRecord) {
    xml::XmlDocument document = Loaded(kOfferAnswer);
    const OfferRecord r = MapOffer(document, "5551234", 4);

    EXPECT_EQ(r.offerId, "5551234");
    EXPECT_EQ(r.subject, "A B C D E F G's 红杯\"大\""_gbk);
    EXPECT_EQ(r.amount, "1000");
    EXPECT_EQ(r.productUnitWeight, "0.5");
    // Each range becomes its start quantity, ",,", its price and ";".
    EXPECT_EQ(r.priceRangeText, "1,,12.50;100,,11.00;");
    // Features come in answer order, with quotes doubled. Fixed entries follow: 4341 holds the
    // price-range text, 1459 the unit and 8021 the retail amount.
    EXPECT_EQ(r.featureText, "{\"\"287\"\":\"\"红色\"\",\"\"1398\"\":\"\"陶瓷\"\","
                             "\"\"4341\"\":\"\"1,,12.50;100,,11.00;\"\",\"\"1459\"\":\"\"个\"\","
                             "\"\"8021\"\":\"\"15.00\"\"}"_gbk);
    // One entry per child. A skuArray without children is its own entry, an empty price becomes
    // 0.0000, canBookCount goes to amountOnSale, and a comma is left before the closing bracket.
    EXPECT_EQ(r.skuText,
              "[{\"\"specAttributes\"\":{\"\"3216\"\":\"\"红色\"\",\"\"450\"\":\"\"S\"\"},"
              "\"\"specId\"\":\"\"s1\"\",\"\"price\"\":10.5,\"\"retailPrice\"\":0.0000,"
              "\"\"amountOnSale\"\":100,\"\"saleCount\"\":3},"
              "{\"\"specAttributes\"\":{\"\"3216\"\":\"\"红色\"\",\"\"450\"\":\"\"M\"\"},"
              "\"\"specId\"\":\"\"s2\"\",\"\"price\"\":0.0000,\"\"retailPrice\"\":20,"
              "\"\"amountOnSale\"\":50,\"\"saleCount\"\":0},"
              "{\"\"specAttributes\"\":{\"\"3216\"\":\"\"蓝色\"\"},"
              "\"\"specId\"\":\"\"s3\"\",\"\"price\"\":9,\"\"retailPrice\"\":19,"
              "\"\"amountOnSale\"\":7,\"\"saleCount\"\":1},]"_gbk);
    // All colour pictures are grouped under key 3216, each followed by a comma.
    EXPECT_EQ(r.skuPicsText, "{\"\"3216\"\":[{\"\"红色\"\":\"\"http://img.example/red.jpg\"\"},"
                             "{\"\"蓝色\"\":\"\"http://img.example/blue.jpg\"\"},]}"_gbk);
    EXPECT_EQ(r.amountOnSale, "500");
    EXPECT_EQ(r.postCategryId, "1031910");
    EXPECT_EQ(r.sendGoodsId, "77");
    EXPECT_EQ(r.freightTemplateId, "1");
    EXPECT_EQ(r.termOfferProcess, "90");
    EXPECT_EQ(r.skuTradeFlag, "1");
    // These four are left empty for type 4.
    EXPECT_EQ(r.retailPrice, "");
    EXPECT_EQ(r.skuPropsText, "");
    EXPECT_EQ(r.description, "");
    EXPECT_EQ(r.pictureList, "");

    // The details and the image list are left for the description and picture steps.
    EXPECT_EQ(document.textAt(kPrefix + "/details"), "<p>detail</p>");
    EXPECT_EQ(document.textAt(kPrefix + "/imageList/originalImageURI"), "http://img.example/1.jpg");
    EXPECT_EQ(document.childCount(kPrefix + "/imageList"), 1u);
    // The repeated elements were consumed; the childless feature stopped its loop.
    EXPECT_EQ(document.childCount(kPrefix + "/skuArray"), 0u);
    EXPECT_EQ(document.childCount(kPrefix + "/priceRanges"), 0u);
    // The feature list is still there, because reading stopped at the childless feature.
    EXPECT_EQ(document.nameAt(kPrefix + "/productFeatureList"), "productFeatureList");
}

TEST(MapOffer, TaobaoAssistantRecord) {
    xml::XmlDocument document = Loaded(kOfferAnswer);
    // Type 5 reads the retail amount and the item properties instead of the type 4 block.
    const OfferRecord r = MapOffer(document, "5551234", 5);
    EXPECT_EQ(r.offerId, "5551234");
    EXPECT_EQ(r.subject, "A B C D E F G's 红杯\"大\""_gbk);
    EXPECT_EQ(r.amount, "1000");
    EXPECT_EQ(r.retailPrice, "15.00");
    EXPECT_EQ(r.skuPropsText, ";"); // an offer.get answer has no item_get_response
    EXPECT_EQ(r.featureText, "");
    EXPECT_EQ(r.skuText, "");
    EXPECT_EQ(r.skuTradeFlag, "");
    // Nothing of the type 4 block was consumed.
    EXPECT_EQ(document.textAt(kPrefix + "/skuArray/value"), "红色"_gbk);
    EXPECT_EQ(document.textAt(kPrefix + "/priceRanges/range"), "1-99");
}

TEST(MapOffer, SkuPropertiesRunFromTheLastSkuToTheFirst) {
    xml::XmlDocument document = Loaded(R"(<?xml version="1.0" encoding="UTF-8"?>
<item_get_response><item><skus>
<sku><price>　10</price><quantity>5</quantity><outer_id>A1</outer_id><properties>1627207:28341</properties></sku>
<other><price>20</price><quantity>6</quantity><outer_id></outer_id><properties>p2  </properties></other>
<sku><price>30</price></sku>
</skus></item></item_get_response>)");
    const OfferRecord r = MapOffer(document, "1", 5);
    // Each child of skus, whatever its name, gives price, quantity, outer_id and properties joined
    // by ':', then ';'. The leading ideographic space of the price is dropped, trailing spaces in
    // properties stay, missing fields are empty, and one more ';' ends the text.
    EXPECT_EQ(r.skuPropsText, "10:5:A1:1627207:28341;20:6::p2  ;30:::;;");
    EXPECT_EQ(r.subject, "");
}

TEST(MapOffer, EmptyAnswerStillHasTheFixedEntries) {
    xml::XmlDocument document;
    const OfferRecord r = MapOffer(document, "9", 4);
    EXPECT_EQ(r.subject, "");
    // With nothing read, the three fixed entries are still written with empty values.
    EXPECT_EQ(r.featureText, "{\"\"4341\"\":\"\"\"\",\"\"1459\"\":\"\"\"\",\"\"8021\"\":\"\"\"\"}");
    EXPECT_EQ(r.priceRangeText, "");
    EXPECT_EQ(r.skuText, "[]");
    EXPECT_EQ(r.skuPicsText, "{\"\"3216\"\":[]}");
    EXPECT_EQ(r.skuTradeFlag, "0");
    // An empty record gives no row.
    EXPECT_EQ(FormatPackageRow(r, 4), "");
}

TEST(MapOffer, SkuTradeFlagOnlyForExactlyTrue) {
    struct Case {
        std::string value, flag;
    } cases[] = {{"true", "1"}, {"True", "0"}, {"TRUE", "0"},
                 {"1", "0"},    {"", "0"},     {" true", "0"}};
    for (const Case& c : cases) {
        xml::XmlDocument document = Loaded(
            "<rsp><Responses><Response><Result><result><toReturn><isSkuTradeSupported>" + c.value +
            "</isSkuTradeSupported></toReturn></result></Result></Response>"
            "</Responses></rsp>");
        EXPECT_EQ(MapOffer(document, "1", 4).skuTradeFlag, c.flag) << c.value;
    }
}

TEST(MapOffer, EachProductGetsOnlyItsOwnColourPictures) {
    xml::XmlDocument document = Loaded(kOfferAnswer);
    // A first offer is mapped, then a second answer is loaded into the same document.
    MapOffer(document, "1", 4);
    ASSERT_TRUE(
        document.load("<rsp><Responses><Response><Result><result><toReturn><subject>B</subject>"
                      "<skuPics><3216><white>http://w.jpg</white></3216></skuPics>"
                      "</toReturn></result></Result></Response></Responses></rsp>",
                      true, true));
    // The second product gets only its own colour picture, none of the first answer's.
    EXPECT_EQ(MapOffer(document, "2", 4).skuPicsText,
              "{\"\"3216\"\":[{\"\"white\"\":\"\"http://w.jpg\"\"},]}");
}

TEST(MapOffer, GbkAnswerIsReadAsIs) {
    const std::string answer = "<?xml version=\"1.0\" encoding=\"GB2312\"?>"
                               "<rsp><Responses><Response><Result><result><toReturn><subject>" +
                               "红杯"_gbk +
                               "</subject></toReturn></result></Result></Response></Responses>"
                               "</rsp>";
    xml::XmlDocument document = Loaded(answer);
    // With GB2312 declared, the subject bytes stay GBK and are not converted.
    EXPECT_EQ(MapOffer(document, "1", 5).subject, "红杯"_gbk);
}

TEST(MapOffer, BadAnswersGiveNoRowAndNoFault) {
    const std::string answers[] = {
        "",
        "Service Unavailable",
        "<html><body>busy</body>",
        std::string(kOfferAnswer).substr(0, 400), // truncated
        "<rsp><Responses><Response><Result><result><other><subject>x</subject></other>"
        "</result></Result></Response></Responses></rsp>", // without toReturn
        "<error_response><msg>bad</msg></error_response>",
        std::string("\xFF\xFE<\0r\0s\0p\0>\0", 12),
    };
    for (const std::string& answer : answers) {
        for (int type : {4, 5}) {
            xml::XmlDocument document;
            // The load result is ignored: each of these answers, for both types, must give an
            // empty subject and no row.
            document.load(answer, true, true);
            const OfferRecord r = MapOffer(document, "1", type);
            EXPECT_EQ(r.subject, "") << answer;
            EXPECT_EQ(FormatPackageRow(r, type), "") << answer;
        }
    }
}

TEST(MapOffer, AnswerInTheWrongEncodingStillMakesAWellFormedRow) {
    // Declared gb2312 but written in UTF-8: the subject comes out garbled, the row stays whole.
    const std::string answer = "<?xml version=\"1.0\" encoding=\"gb2312\"?>"
                               "<rsp><Responses><Response><Result><result><toReturn><subject>"
                               "杯"
                               "</subject></toReturn></result></Result></Response></Responses>"
                               "</rsp>";
    xml::XmlDocument document = Loaded(answer);
    const OfferRecord r = MapOffer(document, "1", 5);
    // The bytes are taken as the declared encoding would read them, unchanged.
    EXPECT_EQ(r.subject, "杯"); // the three UTF-8 bytes, read as they are
    const std::string row =
        PackageFileBytes(FormatPackageRow(r, 5), 5).substr(TaobaoAssistantHeader().size());
    EXPECT_EQ(row.find("|*|"), std::string::npos);
    // The garbled subject adds no separator: the row keeps its 47 commas and contains no "|*|".
    EXPECT_EQ(std::count(row.begin(), row.end(), ','), 47);
}
