// The listing rules on the offer record: every price the row carries, in both package types,
// the title rules, and the packages with every rule off, byte for byte as they were before
// there were rules.

#include "package/Description.h"
#include "package/OfferMapping.h"
#include "package/PackageWriter.h"
#include "rules/RulesOptions.h"
#include "simulator/Catalogue.h"
#include "support/TempDir.h"
#include "text/Gbk.h"
#include "text/TextOps.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace package;
using namespace text::literals;

namespace {

// An offer.get answer with the same price in every place a price stands: both ranges, the
// retail price, a SKU with children and a SKU of its own (price and retail price each).
std::string OfferAnswer(const std::string& price) {
    return text::ReplaceAll(
        R"(<?xml version="1.0" encoding="UTF-8"?>
<rsp><Responses><Response><Result><result><toReturn>
<subject>保温杯</subject><amount>10</amount>
<priceRanges><range>1-99</range><price>{P}</price></priceRanges>
<priceRanges><range>≥100</range><price>{P}</price></priceRanges>
<unit>个</unit><retailPrice><amount>{P}</amount></retailPrice>
<skuArray><fid>3216</fid><value>红色</value>
  <children><fid>450</fid><value>S</value><specId>s1</specId><price>{P}</price><retailPrice>{P}</retailPrice><canBookCount>1</canBookCount><saleCount>2</saleCount></children>
</skuArray>
<skuArray><fid>3216</fid><value>蓝色</value><specId>s2</specId><price>{P}</price><retailPrice>{P}</retailPrice><canBookCount>3</canBookCount><saleCount>4</saleCount></skuArray>
</toReturn></result></Result></Response></Responses></rsp>)",
        "{P}", price);
}

// The SKU list of a Taobao item answer, two SKUs at the same price.
std::string ItemAnswer(const std::string& price) {
    return text::ReplaceAll(R"(<?xml version="1.0" encoding="UTF-8"?>
<item_get_response><item><skus>
<sku><price>{P}</price><quantity>5</quantity><outer_id>A1</outer_id><properties>1:2</properties></sku>
<sku><price>{P}</price><quantity>6</quantity><outer_id></outer_id><properties>3:4</properties></sku>
</skus></item></item_get_response>)",
                            "{P}", price);
}

OfferRecord Mapped(const std::string& answer, int type, const rules::PriceRule& prices) {
    xml::XmlDocument document;
    EXPECT_TRUE(document.load(answer, true, true));
    return MapOffer(document, "1", type, prices);
}

std::vector<std::string> Fields(const std::string& row, char separator) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t at = row.find(separator); at != std::string::npos;
         at = row.find(separator, start)) {
        fields.push_back(row.substr(start, at - start));
        start = at + 1;
    }
    fields.push_back(row.substr(start));
    return fields;
}

int Count(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The rules an options file gives.
rules::ListingRules LoadedRules(const std::string& ini) {
    const rules::LoadedRules loaded = rules::LoadRules(ini);
    EXPECT_TRUE(loaded.notice.empty()) << text::GbkToUtf8(loaded.notice);
    return loaded.rules;
}

} // namespace

TEST(ListingRulesRecord, EveryPriceOfBothPackageTypesTakesTheRule) {
    using enum rules::PriceRounding;
    struct Case {
        const char* what;
        rules::PriceRule rule;
        std::string price, expected;
        std::string skuExpected; // the SKU list's own text for the price
    } cases[] = {
        {"rule off", {}, "12.50", "12.50", "12.50"},
        {"factor and amount", {"1.5", "1", Cents}, "12.50", "19.75", "19.75"},
        {"ending .9", {"1.3", "0", Nine}, "12.50", "16.90", "16.90"},
        {"ending .99", {"1", "0", NinetyNine}, "12.50", "12.99", "12.99"},
        {"whole yuan", {"1.01", "0", Yuan}, "9.9", "10.00", "10.00"},
        {"four decimals", {"2", "0", Cents}, "7.1250", "14.25", "14.25"},
        {"empty price stays", {"2", "5", Nine}, "", "", "0.0000"},
        {"not a number stays", {"2", "5", Nine}, "面议", "面议", "面议"},
        {"zero stays", {"2", "5", Nine}, "0.0000", "0.0000", "0.0000"},
    };
    for (const Case& c : cases) {
        const std::string& price = c.price; // the answers are UTF-8
        const std::string expected = text::Utf8ToGbk(c.expected);
        const std::string sku = text::Utf8ToGbk(c.skuExpected);
        const std::string ranges = "1,," + expected + ";100,," + expected + ";";

        const OfferRecord r4 = Mapped(OfferAnswer(price), 4, c.rule);
        EXPECT_EQ(r4.priceRangeText, ranges) << c.what;
        EXPECT_NE(r4.featureText.find("\"\"4341\"\":\"\"" + ranges + "\"\""), std::string::npos)
            << c.what;
        EXPECT_NE(r4.featureText.find("\"\"8021\"\":\"\"" + expected + "\"\"}"), std::string::npos)
            << c.what;
        EXPECT_EQ(Count(r4.skuText, "\"\"price\"\":" + sku + ","), 2) << c.what;
        EXPECT_EQ(Count(r4.skuText, "\"\"retailPrice\"\":" + sku + ","), 2) << c.what;
        const std::vector<std::string> row4 = Fields(FormatPackageRow(r4, 4), '\t');
        ASSERT_EQ(row4.size(), 25u) << c.what;
        EXPECT_EQ(row4[16], ranges) << c.what;

        const OfferRecord r5 = Mapped(OfferAnswer(price), 5, c.rule);
        EXPECT_EQ(r5.retailPrice, expected) << c.what;
        const std::vector<std::string> row5 = Fields(FormatPackageRow(r5, 5), ',');
        ASSERT_EQ(row5.size(), 48u) << c.what;
        EXPECT_EQ(row5[7], expected) << c.what;
        EXPECT_EQ(Mapped(ItemAnswer(price), 5, c.rule).skuPropsText,
                  expected + ":5:A1:1:2;" + expected + ":6::3:4;;")
            << c.what;
    }
}

TEST(ListingRulesRecord, TitleRulesOnTheSubject) {
    rules::TitleRules titles;
    titles.words = {{"厂家直销"_gbk, ""}, {"杯"_gbk, "杯|*|"_gbk}};
    titles.prefix = "<新>"_gbk;
    titles.limit = 11;
    // The words apply in order, each once; the characters a row cannot carry become spaces, so
    // no rule can bring the quote placeholder into a row; the cut keeps whole characters.
    EXPECT_EQ(RetitleSubject("厂家直销保温杯子"_gbk, titles), " 新 保温杯 "_gbk);
    // An answer without a product stays without a subject, so it still gives no row.
    EXPECT_EQ(RetitleSubject("", titles), "");
    EXPECT_EQ(RetitleSubject("保温杯"_gbk, {}), "保温杯"_gbk);
}

TEST(ListingRulesRecord, WithEveryRuleOffThePackagesAreByteForByteAsBefore) {
    // The stored packages were written before there were rules: eight simulator products,
    // read, described and written as a run writes them.
    testing_support::TempDir dir;
    const std::string explicitIni = dir.file("explicit/options.ini");
    std::filesystem::create_directories(dir.file("explicit"));
    testing_support::WriteFileBytes(explicitIni,
                                    "[RULES]\r\nprice_factor=1\r\nprice_add=0\r\nprice_round=cents"
                                    "\r\ntitle_prefix=\r\ntitle_suffix=\r\ntitle_limit=0\r\n"
                                    "skip_duplicates=假\r\n"_gbk);
    testing_support::WriteFileBytes(dir.file("explicit/title_words.txt"), "");

    for (const std::string& ini : {dir.file("none/options.ini"), explicitIni}) {
        const rules::ListingRules rules = LoadedRules(ini);
        for (int type : {4, 5}) {
            std::string rows;
            for (int i = 1; i <= 8; ++i) {
                const std::string id = "61000000000" + std::to_string(i);
                xml::XmlDocument document;
                ASSERT_TRUE(document.load(simulator::OfferAnswer(id, "127.0.0.1:8"), true, true));
                OfferRecord record = MapOffer(document, id, type, rules.price);
                record.subject = RetitleSubject(record.subject, rules.title);
                record.description =
                    CleanDescription(document.textAt(std::string(kAnswerPrefix) + "/details"));
                rows += FormatPackageRow(record, type);
            }
            const std::string stored = testing_support::ReadFileBytes(
                std::string(TALLOWMERE_TEST_DATA) +
                (type == 4 ? "/packages/rules-off-type4.bin" : "/packages/rules-off-type5.csv"));
            ASSERT_FALSE(stored.empty());
            EXPECT_TRUE(PackageFileBytes(rows, type) == stored) << ini << " type " << type;
        }
    }
}
