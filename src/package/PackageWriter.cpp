/*
 * Turns product records into package rows and whole package files for two package types, 4 and 5.
 * FormatPackageRow builds one row per record with RowBuilder, wrapping each quoted field in
 * kQuotePlaceholder instead of a real quote. PackageFileBytes takes the joined rows text, turns
 * every placeholder into '"', and puts the matching header in front. Type 5 stays GBK text with
 * "\r\n" lines. Type 4 is tab-separated and is converted, header and rows alike, to UTF-16LE.
 */
#include "package/PackageWriter.h"

#include "text/Gbk.h"
#include "text/TextOps.h"

#include <initializer_list>

namespace package {

using namespace text::literals;

namespace {

// The display name is kept in UTF-8 and converted to GBK only when HeaderLines builds the header.
struct Column {
    const char* machineName;
    const char* chineseNameUtf8;
};

// The order is the field order of TaobaoRow, which writes exactly these 48 fields. Adding or
// moving a column means changing both, and the 47 commas of the version line too.
constexpr Column kTaobaoColumns[] = {
    {"title", "宝贝名称"},
    {"cid", "宝贝类目"},
    {"seller_cids", "店铺类目"},
    {"stuff_status", "新旧程度"},
    {"location_state", "省"},
    {"location_city", "城市"},
    {"item_type", "出售方式"},
    {"price", "宝贝价格"},
    {"auction_increment", "加价幅度"},
    {"num", "宝贝数量"},
    {"valid_thru", "有效期"},
    {"freight_payer", "运费承担"},
    {"post_fee", "平邮"},
    {"ems_fee", "EMS"},
    {"express_fee", "快递"},
    {"has_invoice", "发票"},
    {"has_warranty", "保修"},
    {"approve_status", "放入仓库"},
    {"has_showcase", "橱窗推荐"},
    {"list_time", "开始时间"},
    {"description", "宝贝描述"},
    {"cateProps", "宝贝属性"},
    {"postage_id", "邮费模版ID"},
    {"has_discount", "会员打折"},
    {"modified", "修改时间"},
    {"upload_fail_msg", "上传状态"},
    {"picture_status", "图片状态"},
    {"auction_point", "返点比例"},
    {"picture", "新图片"},
    {"video", "视频"},
    {"skuProps", "销售属性组合"},
    {"inputPids", "用户输入ID串"},
    {"inputValues", "用户输入名-值对"},
    {"outer_id", "商家编码"},
    {"propAlias", "销售属性别名"},
    {"auto_fill", "代充类型"},
    {"num_id", "数字ID"},
    {"local_cid", "本地ID"},
    {"navigation_type", "宝贝分类"},
    {"user_name", "账户名称"},
    {"syncStatus", "宝贝状态"},
    {"is_lighting_consigment", "闪电发货"},
    {"is_xinpin", "新品"},
    {"foodparame", "食品专项"},
    {"features", "尺码库"},
    {"item_size", "物流体积"},
    {"item_weight", "物流重量"},
    {"wireless_desc", "无线详情"},
};

// These 25 entries match, in order, the 25 tab-separated fields written by AssistantRow.
constexpr Column kAssistantColumns[] = {
    {"offerId", "产品ID"},
    {"subject", "标题"},
    {"postCategryId", "类目"},
    {"imageList", "产品图片"},
    {"sendGoodsAddressId", "发货地址"},
    {"freightTemplateId", "运费设置"},
    {"termOfferProcess", "有效期"},
    {"details", "产品详情"},
    {"details(sub)", "产品详情（sub）"},
    {"productFeatureList", "产品属性"},
    {"customizedFeatureList", "自定义类目属性"},
    {"skuArray", "SKU属性"},
    {"skuPics", "SKU图片"},
    {"productUnitWeight", "单位重量"},
    {"amount", "供货总量"},
    {"amountOnSale", "可售数量"},
    {"priceRanges", "价格区间"},
    {"unitPrice", "单价"},
    {"isSupportOnlineTrade", "是否支持网上交易"},
    {"isSupportMix", "是否支持混批"},
    {"isSkuOffer", "是否SKU信息"},
    {"isSkuTradeSupported", "是否规格报价"},
    {"isProcessingOffer", "是否加工定制"},
    {"isPicAuthOffer", "是否图片授权"},
    {"isPriceAuthOffer", "是否价格授权"},
};

// Builds two lines, the machine names and then the GBK display names. For example {a,A},{b,B} with
// ',' and "\r\n" gives "a,b\r\nA,B\r\n".
template <std::size_t N>
std::string HeaderLines(const Column (&columns)[N], char separator, const char* lineEnd) {
    std::string machine;
    std::string chinese;
    for (std::size_t i = 0; i < N; ++i) {
        if (i > 0) {
            machine += separator;
            chinese += separator;
        }
        machine += columns[i].machineName;
        chinese += text::Utf8ToGbk(columns[i].chineseNameUtf8);
    }
    return machine + lineEnd + chinese + lineEnd;
}

// A value as it goes into the rows text. A double-byte lead byte left alone at the end of a
// value (an answer in the wrong encoding) would take the next placeholder's first byte as its
// second half; it becomes "?".
std::string WholeCharacters(std::string_view value) {
    std::string out(value);
    std::size_t pos = 0;
    // Steps over whole GBK characters, so a trail byte that happens to look like a lead byte is
    // never touched. Only a one-byte step that lands on the last byte can be replaced: for "x"
    // followed by a lone lead byte, the result is "x?".
    while (pos < out.size()) {
        const std::size_t length = text::GbkCharLength(out, pos);
        if (length == 1 && pos + 1 == out.size() &&
            text::IsGbkLeadByte(static_cast<unsigned char>(out[pos])))
            out[pos] = '?';
        pos += length;
    }
    return out;
}

// Joins the fields with `separator`; the row ends with "\r\n".
class RowBuilder {
public:
    explicit RowBuilder(char separator) : separator_(separator) {}

    RowBuilder& plain(std::string_view value) {
        next();
        row_ += WholeCharacters(value);
        return *this;
    }
    // With no value this writes an empty quoted field, which is just two placeholders.
    RowBuilder& quoted(std::string_view value = {}) {
        next();
        row_ += kQuotePlaceholder;
        row_ += WholeCharacters(value);
        row_ += kQuotePlaceholder;
        return *this;
    }
    // Moves the text out, so the builder holds nothing afterwards and serves one row only.
    std::string finish() { return std::move(row_) + "\r\n"; }

private:
    void next() {
        // Counts fields so the separator goes before every field but the first. An empty value
        // still takes its place, which keeps every later column in position.
        if (fields_++ > 0)
            row_ += separator_;
    }

    char separator_;
    std::size_t fields_ = 0;
    std::string row_;
};

// The subject arrives with its quotes already doubled. The offer ID goes into the num_id column,
// the 37th field.
std::string TaobaoRow(const OfferRecord& r, const std::string& subject) {
    RowBuilder row(',');
    row.quoted(subject).plain("").quoted().plain("1").quoted().quoted().plain("1");
    row.plain(r.retailPrice).plain("0").plain(r.amount);
    row.plain("").plain("").plain("").plain("").plain("");   // valid_thru .. express_fee
    row.plain("0").plain("").plain("1").plain("0").quoted(); // has_invoice .. list_time
    row.quoted(r.description).quoted().plain("0").plain("0").quoted();
    row.plain("").plain("").plain("0").quoted(r.pictureList).quoted();
    row.quoted(r.skuPropsText).quoted().quoted().quoted().quoted(); // skuProps .. propAlias
    row.plain("0").plain(r.offerId).plain("0").plain("2").plain("");
    row.plain("1").plain("0").plain("0").plain("").quoted(); // syncStatus .. features
    row.plain("").plain(r.productUnitWeight).quoted();
    return row.finish();
}

// The offerId column is always "0", and details(sub) is an empty quoted field.
std::string AssistantRow(const OfferRecord& r, const std::string& subject) {
    RowBuilder row('\t');
    row.plain("0").quoted(subject).plain(r.postCategryId).quoted(r.pictureList);
    row.plain(r.sendGoodsId).plain(r.freightTemplateId).plain(r.termOfferProcess);
    row.quoted(r.description).quoted().quoted(r.featureText).plain("0");
    row.quoted(r.skuText).quoted(r.skuPicsText);
    row.plain(r.productUnitWeight).plain(r.amount).plain(r.amountOnSale).plain(r.priceRangeText);
    row.plain("0").plain("1").plain("0").plain("1").plain(r.skuTradeFlag);
    row.plain("0").plain("0").plain("0");
    return row.finish();
}

} // namespace

const std::string& TaobaoAssistantHeader() {
    // Built once, on first use. "version 1.00" plus 47 commas gives the same 48 fields as the
    // column lines below it.
    static const std::string header =
        "version 1.00" + std::string(47, ',') + "\r\n" + HeaderLines(kTaobaoColumns, ',', "\r\n");
    return header;
}

const std::string& AssistantDataHeaderText() {
    // The fixed first line is written as it stands. Lines end in "\n" here, unlike the "\r\n" of
    // type 5.
    static const std::string header = "appname:alizhuli;version:6.2.9.11627;loginid:vqz\n" +
                                      HeaderLines(kAssistantColumns, '\t', "\n");
    return header;
}

const std::string& AssistantDataHeader() {
    // The bytes FF FE are the UTF-16LE byte-order mark. The GBK header text follows, converted to
    // UTF-16LE.
    static const std::string header =
        "\xFF\xFE" + text::Utf16LeBytes(text::GbkToUtf16(AssistantDataHeaderText()));
    return header;
}

std::string FormatPackageRow(const OfferRecord& record, int packageType) {
    // An empty subject, or any type other than 4 or 5, gives an empty string and so no row.
    if (record.subject.empty() || (packageType != 4 && packageType != 5))
        return {};
    // A quote inside a quoted field is doubled, so the subject cannot end its field early.
    const std::string subject = text::ReplaceAll(record.subject, "\"", "\"\"");
    return packageType == 4 ? AssistantRow(record, subject) : TaobaoRow(record, subject);
}

std::string PackageFileBytes(std::string_view rowsText, int packageType) {
    // Placeholders become real quotes only here, after WholeCharacters has already checked each
    // value on its own.
    const std::string rows = text::ReplaceAll(rowsText, kQuotePlaceholder, "\"");
    if (packageType == 4) {
        std::string bytes = AssistantDataHeader();
        bytes += text::Utf16LeBytes(text::GbkToUtf16(rows));
        // Two zero bytes end the UTF-16LE text as one null code unit.
        bytes.append(2, '\0');
        return bytes;
    }
    // Every type other than 4 gets the type-5 header, and its rows stay in GBK.
    return TaobaoAssistantHeader() + rows;
}

} // namespace package
