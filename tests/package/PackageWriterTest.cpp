/*
 * Tests that FormatPackageRow turns an OfferRecord into one row for type 5 (48 comma-separated
 * fields) or type 4 (25 tab-separated fields), with "|*|" placeholders where quotes go. They also
 * test that PackageFileBytes puts the matching header before such rows and turns each placeholder
 * into a quote. For type 5 the file stays GBK bytes; for type 4 it becomes UTF-16LE with a
 * byte-order mark and a closing zero code unit. Rows are always made by FormatPackageRow first and
 * then handed to PackageFileBytes, which is also called with an empty string for a run without
 * rows.
 */
#include "package/PackageWriter.h"
#include "package/Description.h"
#include "text/Gbk.h"
#include "text/TextOps.h"

#include <gtest/gtest.h>

#include <vector>

using namespace package;
using namespace text::literals;

namespace {

// Splits on every separator with no regard for quotes, which is enough only because the values
// used here hold no separator. "a,,b" gives {"a", "", "b"}, and an empty row gives one empty
// field.
std::vector<std::string> Split(const std::string& row, char separator) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = row.find(separator, start);
        // When find returns npos, the count end - start is huge and substr clamps it, so the last
        // field runs to the end of the row.
        fields.push_back(row.substr(start, end - start));
        if (end == std::string::npos)
            return fields;
        start = end + 1;
    }
}

// Every field of the record holds its own name, so a field in the wrong column shows at once.
OfferRecord NamedRecord() {
    OfferRecord r;
    r.offerId = "offerId";
    r.subject = "subject";
    r.amount = "amount";
    r.productUnitWeight = "productUnitWeight";
    r.featureText = "featureText";
    r.priceRangeText = "priceRangeText";
    r.skuText = "skuText";
    r.skuPicsText = "skuPicsText";
    r.amountOnSale = "amountOnSale";
    r.postCategryId = "postCategryId";
    r.sendGoodsId = "sendGoodsId";
    r.freightTemplateId = "freightTemplateId";
    r.termOfferProcess = "termOfferProcess";
    r.skuTradeFlag = "skuTradeFlag";
    r.retailPrice = "retailPrice";
    r.skuPropsText = "skuPropsText";
    r.description = "description";
    r.pictureList = "pictureList";
    return r;
}

// The placeholder FormatPackageRow writes around a quoted field; Quoted() with no argument is an
// empty quoted field, "|*||*|", which the file turns into two quotes.
const std::string Q = "|*|";
std::string Quoted(const std::string& value = "") {
    return Q + value + Q;
}

} // namespace

// Each named value shows which record field lands in which column: subject at 0, retailPrice at 7,
// amount at 9, description at 20, pictureList at 28, skuPropsText at 30, offerId at 36 and
// productUnitWeight at 46. Every other column is a fixed number, an empty field or an empty quoted
// field, whatever the record holds.
TEST(PackageWriter, TaobaoRowHasTheFortyEightFieldsInHeaderOrder) {
    const std::vector<std::string> expected = {Quoted("subject"),
                                               "",
                                               Quoted(),
                                               "1",
                                               Quoted(),
                                               Quoted(),
                                               "1",
                                               "retailPrice",
                                               "0",
                                               "amount",
                                               "",
                                               "",
                                               "",
                                               "",
                                               "",
                                               "0",
                                               "",
                                               "1",
                                               "0",
                                               Quoted(),
                                               Quoted("description"),
                                               Quoted(),
                                               "0",
                                               "0",
                                               Quoted(),
                                               "",
                                               "",
                                               "0",
                                               Quoted("pictureList"),
                                               Quoted(),
                                               Quoted("skuPropsText"),
                                               Quoted(),
                                               Quoted(),
                                               Quoted(),
                                               Quoted(),
                                               "0",
                                               "offerId",
                                               "0",
                                               "2",
                                               "",
                                               "1",
                                               "0",
                                               "0",
                                               "",
                                               Quoted(),
                                               "",
                                               "productUnitWeight",
                                               Quoted()};
    // Guards the literal itself, so a dropped or added entry fails here rather than as a confusing
    // row mismatch.
    ASSERT_EQ(expected.size(), 48u);
    // The row is still in placeholder form, so Split sees no real quotes.
    const std::string row = FormatPackageRow(NamedRecord(), 5);
    ASSERT_GE(row.size(), 2u);
    // The CRLF is cut off before splitting; otherwise the last field would carry it.
    EXPECT_EQ(row.substr(row.size() - 2), "\r\n");
    EXPECT_EQ(Split(row.substr(0, row.size() - 2), ','), expected);
}

// Type 4 uses its own column set: featureText, skuText, skuPicsText, postCategryId, sendGoodsId,
// freightTemplateId, termOfferProcess, amountOnSale, priceRangeText and skuTradeFlag appear, while
// offerId, retailPrice and skuPropsText do not, and the first column is a fixed "0".
TEST(PackageWriter, AssistantRowHasTheTwentyFiveFieldsInHeaderOrder) {
    const std::vector<std::string> expected = {"0",
                                               Quoted("subject"),
                                               "postCategryId",
                                               Quoted("pictureList"),
                                               "sendGoodsId",
                                               "freightTemplateId",
                                               "termOfferProcess",
                                               Quoted("description"),
                                               Quoted(),
                                               Quoted("featureText"),
                                               "0",
                                               Quoted("skuText"),
                                               Quoted("skuPicsText"),
                                               "productUnitWeight",
                                               "amount",
                                               "amountOnSale",
                                               "priceRangeText",
                                               "0",
                                               "1",
                                               "0",
                                               "1",
                                               "skuTradeFlag",
                                               "0",
                                               "0",
                                               "0"};
    const std::string row = FormatPackageRow(NamedRecord(), 4);
    ASSERT_GE(row.size(), 2u);
    EXPECT_EQ(row.substr(row.size() - 2), "\r\n");
    EXPECT_EQ(Split(row.substr(0, row.size() - 2), '\t'), expected);
}

// An empty subject suppresses the row for both types, and any type other than 4 or 5 yields
// nothing even for a full record.
TEST(PackageWriter, NoRowWithoutSubjectOrForAnotherType) {
    OfferRecord empty = NamedRecord();
    empty.subject.clear();
    EXPECT_EQ(FormatPackageRow(empty, 4), "");
    EXPECT_EQ(FormatPackageRow(empty, 5), "");
    for (int type : {0, 3, 6})
        EXPECT_EQ(FormatPackageRow(NamedRecord(), type), "") << type;
}

// Both rows go through the type 5 file form, so the result stays single-byte text that can be
// searched directly. The inner quotes are doubled and the comma stays inside the quoted field.
TEST(PackageWriter, QuoteInSubjectIsDoubledSoTheFieldStaysWhole) {
    OfferRecord r = NamedRecord();
    r.subject = "12\" pan, \"best\"";
    for (int type : {4, 5}) {
        const std::string file = PackageFileBytes(FormatPackageRow(r, type), 5);
        EXPECT_NE(file.find("\"12\"\" pan, \"\"best\"\"\""), std::string::npos) << type;
    }
}

// The header is three lines: "version 1.00" with 47 commas, so it too has 48 columns, then 48
// English column names, then GBK column names, each ending in CRLF.
TEST(PackageWriter, TaobaoFileIsHeaderAndRowsInGbkWithQuotesResolved) {
    OfferRecord r;
    r.subject = "红色杯子"_gbk;
    r.offerId = "123";
    r.description = "<p>好</p>"_gbk; // empty fields and a Chinese text
    const std::string rows = FormatPackageRow(r, 5);
    const std::string file = PackageFileBytes(rows, 5);

    const std::string header = TaobaoAssistantHeader();
    ASSERT_EQ(file.substr(0, header.size()), header);
    const std::string firstLine = header.substr(0, header.find("\r\n"));
    EXPECT_EQ(firstLine, "version 1.00" + std::string(47, ','));
    // Plus two skips the CRLF that ends the first line.
    const std::size_t secondStart = firstLine.size() + 2;
    const std::string secondLine =
        header.substr(secondStart, header.find("\r\n", secondStart) - secondStart);
    EXPECT_EQ(secondLine.substr(0, 30), "title,cid,seller_cids,stuff_st");
    EXPECT_EQ(Split(secondLine, ',').size(), 48u);
    EXPECT_NE(header.find("\r\n宝贝名称,宝贝类目,店铺类目,"_gbk), std::string::npos);
    const std::string lastNames = ",物流体积,物流重量,无线详情\r\n"_gbk;
    // The header ends with the last names and a CRLF, so the first row starts right after it.
    EXPECT_EQ(header.substr(header.size() - lastNames.size()), lastNames);

    // Empty quoted fields become two quotes, while unquoted empty fields stay empty; offerId "123"
    // is written bare in column 36.
    const std::string expectedRow =
        "\"红色杯子\",,\"\",1,\"\",\"\",1,,0,,,,,,,0,,1,0,\"\",\"<p>好</"
        "p>\",\"\",0,0,\"\",,,0,\"\","
        "\"\",\"\",\"\",\"\",\"\",\"\",0,123,0,2,,1,0,0,,\"\",,,\"\"\r\n"_gbk;
    EXPECT_EQ(file.substr(header.size()), expectedRow);
}

TEST(PackageWriter, EmptyDescriptionIsWrittenAsTwoQuotes) {
    OfferRecord r = NamedRecord();
    r.description.clear();
    const std::string file = PackageFileBytes(FormatPackageRow(r, 5), 5);
    EXPECT_NE(file.find(",\"\",\"\",0,0,"), std::string::npos); // list_time, description, ...
}

// Unlike the subject, the description's quotes are not doubled again: quotes that already come
// doubled reach the file unchanged.
TEST(PackageWriter, DoubledQuotesOfTheDescriptionReachTheFileAsTheyAre) {
    OfferRecord r = NamedRecord();
    r.description = "a \"\"b\"\" c";
    const std::string file = PackageFileBytes(FormatPackageRow(r, 5), 5);
    EXPECT_NE(file.find(",\"a \"\"b\"\" c\","), std::string::npos);
}

TEST(PackageWriter, AssistantFileBytes) {
    OfferRecord r = NamedRecord();
    r.subject = "杯"_gbk;
    // Commas in the price ranges are harmless here because type 4 separates fields with tabs.
    r.priceRangeText = "1,,12.50;";
    const std::string rows = FormatPackageRow(r, 4);
    const std::string file = PackageFileBytes(rows, 4);

    // Byte-order mark, LF-only header lines, CRLF rows, one zero code unit at the end.
    ASSERT_GE(file.size(), 4u);
    // UTF-16LE byte-order mark.
    EXPECT_EQ(file.substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(file.substr(file.size() - 6), std::string("\r\0\n\0\0\0", 6));
    // Every character is written as two-byte code units, so an odd size would mean a broken unit.
    EXPECT_EQ(file.size() % 2, 0u);

    const std::string header = AssistantDataHeaderText();
    // Header lines end in LF alone, while rows end in CRLF.
    EXPECT_EQ(header.find('\r'), std::string::npos);
    EXPECT_EQ(header.substr(0, 49), "appname:alizhuli;version:6.2.9.11627;loginid:vqz\n");
    EXPECT_NE(header.find("\nofferId\tsubject\tpostCategryId\timageList\t"), std::string::npos);
    EXPECT_NE(header.find("\n产品ID\t标题\t类目\t"_gbk), std::string::npos);
    EXPECT_NE(header.find("\t是否价格授权\n"_gbk), std::string::npos);
    // Derives the header bytes: the GBK text is converted to UTF-16, written little-endian and
    // preceded by the byte-order mark.
    EXPECT_EQ(AssistantDataHeader(), "\xFF\xFE" + text::Utf16LeBytes(text::GbkToUtf16(header)));

    // After the header come the rows with placeholders resolved to quotes, encoded the same way,
    // then two zero bytes.
    const std::string body = file.substr(AssistantDataHeader().size());
    const std::string resolved = text::ReplaceAll(rows, "|*|", "\"");
    EXPECT_EQ(body, text::Utf16LeBytes(text::GbkToUtf16(resolved)) + std::string(2, '\0'));
    // The price ranges stand without quotes.
    EXPECT_NE(resolved.find("\tamountOnSale\t1,,12.50;\t0\t"), std::string::npos);
    // The subject is quoted and follows the fixed leading "0".
    EXPECT_NE(resolved.find("0\t\"杯\"\tpostCategryId"_gbk), std::string::npos);
}

TEST(PackageWriter, RunWithoutRowsWritesTheHeaderAlone) {
    EXPECT_EQ(PackageFileBytes("", 5), TaobaoAssistantHeader());
    // A type 4 file without rows still gets its closing zero code unit; a type 5 file gets nothing
    // after the header.
    EXPECT_EQ(PackageFileBytes("", 4), AssistantDataHeader() + std::string(2, '\0'));
}

TEST(PackageWriter, ValueInTheWrongEncodingCannotSwallowAPlaceholder) {
    OfferRecord r = NamedRecord();
    // If the lone lead byte at the end of the value were decoded as it stands, it would pair with
    // the first byte of the placeholder after it, leaving a stray "|*|" in the file.
    r.subject = "abc\xB5"; // a lead byte without its second half
    const std::string file = PackageFileBytes(FormatPackageRow(r, 5), 5);
    const std::string row = file.substr(TaobaoAssistantHeader().size());
    // The unpaired byte comes out as "?", and the quote after it survives.
    EXPECT_EQ(row.substr(0, 7), "\"abc?\",");
    EXPECT_EQ(row.find("|*|"), std::string::npos);
}

// A lead byte before a quote or comma (an answer in the wrong encoding) is a character of its
// own: the quote after it is doubled like any other, so the row keeps its 48 fields.
TEST(PackageWriter, StrayLeadByteBeforeAQuoteOrCommaKeepsTheFields) {
    OfferRecord r = NamedRecord();
    r.subject = "a\x81\"b\x81,c";
    // The lead bytes sit before a quote, a comma and a line break in the description.
    r.description = CleanDescription("d\x81\"e\x81,f\x81\r\ng");
    const std::string file = PackageFileBytes(FormatPackageRow(r, 5), 5);
    const std::string row = file.substr(TaobaoAssistantHeader().size());

    // Fields as a CSV reader sees them: a comma ends a field only outside quotes, and a doubled
    // quote inside a quoted field stands for one quote.
    std::vector<std::string> fields(1);
    // Tells whether the reader is inside a quoted field; it must end false, or a quote went
    // unmatched.
    bool quoted = false;
    // Stopping two bytes short skips the closing CRLF and keeps row[i + 1] in range.
    for (std::size_t i = 0; i + 2 < row.size(); ++i) {
        const char c = row[i];
        if (c == '"' && quoted && row[i + 1] == '"')
            fields.back() += row[i++];
        else if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            fields.emplace_back();
        else
            fields.back() += c;
    }
    EXPECT_FALSE(quoted);
    ASSERT_EQ(fields.size(), 48u);
    // The subject comes back whole, lead bytes included, with one quote and its comma inside the
    // field.
    EXPECT_EQ(fields[0], "a\x81\"b\x81,c");
    // In the description the comma has become the GBK full-width comma and the CRLF is gone, while
    // the lead bytes and the quote are kept.
    EXPECT_EQ(fields[20], "d\x81\"e\x81" + "，"_gbk + "f\x81g");
}
