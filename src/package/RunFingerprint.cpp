/*
 * Fingerprints a run's settings part by part, so a later run can tell which parts changed.
 * FingerprintOf turns each part of kParts into a text with PartText and stores that text's digest
 * under the part's key. FingerprintText writes the parts as key=digest; items, and
 * ParseFingerprint reads that text back. ChangedParts compares two fingerprints and names the
 * differing parts in the user's words.
 */
#include "package/RunFingerprint.h"

#include "text/Digest.h"
#include "text/Gbk.h"

#include <array>
#include <utility>

namespace package {

using namespace text::literals;

namespace {

// The parts in order, with the names the user reads (UTF-8).
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kParts = {{
    {"type", "数据包类型"},
    {"price", "价格规则"},
    {"title", "标题规则和词表"},
    {"pictures", "图片与描述设置"},
    {"taobao_only", "只下载淘宝空间图片"},
    {"source", "商品来源"},
    {"list", "宝贝列表"},
}};

// Fields joined with a separator that no setting holds, so that no two settings give one text.
std::string Joined(const std::vector<std::string>& fields) {
    std::string text;
    for (const std::string& field : fields) {
        // Each field is prefixed with its length and a colon, so {"ab","c"} gives "2:ab1:c" while
        // {"a","bc"} gives "1:a2:bc".
        text += std::to_string(field.size());
        text += ':';
        text += field;
    }
    return text;
}

std::string PartText(std::string_view key, const RunSettingsValues& v,
                     const std::vector<std::string>& offerIds) {
    if (key == "type")
        return std::to_string(v.packageType);
    if (key == "price") {
        const rules::PriceRule& price = v.rules.price;
        return Joined(
            {price.factor, price.amount, std::string(rules::RoundingKey(price.rounding))});
    }
    if (key == "title") {
        const rules::TitleRules& title = v.rules.title;
        std::vector<std::string> fields = {title.prefix, title.suffix, std::to_string(title.limit)};
        for (const rules::WordPair& pair : title.words) {
            fields.push_back(pair.word);
            fields.push_back(pair.replacement);
        }
        return Joined(fields);
    }
    if (key == "pictures") {
        const rules::PictureCare& care = v.shopReady.pictures;
        std::vector<std::string> fields = {v.pictures.download ? "1" : "0",
                                           std::to_string(v.pictures.failurePolicy),
                                           std::to_string(static_cast<int>(v.hyperlink)),
                                           v.hyperlinkReplacement,
                                           std::to_string(care.mainSize),
                                           std::to_string(care.smallLimit),
                                           care.dropDuplicates ? "1" : "0",
                                           v.shopReady.forbiddenWords ? "1" : "0"};
        // Word pairs count only while the forbidden-word check is on, so editing the list while it
        // is off leaves the digest unchanged.
        if (v.shopReady.forbiddenWords)
            for (const rules::WordPair& pair : v.shopReady.words.pairs()) {
                fields.push_back(pair.word);
                fields.push_back(pair.replacement);
            }
        return Joined(fields);
    }
    if (key == "taobao_only")
        return v.pictures.taobaoOnly ? "1" : "0";
    if (key == "source")
        return v.productSource;
    // Any key not matched above falls through to the offer list, which is how "list" is reached.
    return Joined(offerIds);
}

} // namespace

RunFingerprint FingerprintOf(const RunSettingsValues& values,
                             const std::vector<std::string>& offerIds) {
    RunFingerprint fingerprint;
    for (const auto& [key, name] : kParts)
        fingerprint.push_back({std::string(key), text::Md5Hex16(PartText(key, values, offerIds))});
    return fingerprint;
}

std::string FingerprintText(const RunFingerprint& fingerprint) {
    std::string text;
    for (const FingerprintPart& part : fingerprint)
        text += part.key + "=" + part.digest + ";";
    return text;
}

RunFingerprint ParseFingerprint(std::string_view text) {
    RunFingerprint fingerprint;
    while (!text.empty()) {
        const std::size_t end = text.find(';');
        const std::string_view item = text.substr(0, end);
        const std::size_t equals = item.find('=');
        // One item without '=' discards the whole fingerprint, so a damaged text compares as if
        // nothing had been recorded.
        if (equals == std::string_view::npos)
            return {};
        fingerprint.push_back(
            {std::string(item.substr(0, equals)), std::string(item.substr(equals + 1))});
        // A trailing ';' empties the text and ends the loop, so "type=a;" and "type=a" parse
        // alike.
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return fingerprint;
}

std::string ChangedParts(const RunFingerprint& before, const RunFingerprint& now) {
    auto digestOf = [](const RunFingerprint& fingerprint, std::string_view key) -> std::string {
        for (const FingerprintPart& part : fingerprint)
            if (part.key == key)
                return part.digest;
        return {};
    };
    std::string changed;
    for (const auto& [key, name] : kParts) {
        const std::string was = digestOf(before, key);
        // A part missing from `before`, or recorded with an empty digest, counts as changed. An
        // empty `before`, as ParseFingerprint gives on bad text, names all seven parts.
        if (!was.empty() && was == digestOf(now, key))
            continue;
        // Names are joined with "、" in kParts order, e.g. 价格规则、宝贝列表.
        if (!changed.empty())
            changed += "、"_gbk;
        changed += text::Utf8ToGbk(std::string(name));
    }
    return changed;
}

} // namespace package
