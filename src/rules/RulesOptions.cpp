/*
 * Loads, checks and saves the listing rules kept in section RULES of the options file, along with
 * the word pairs in title_words.txt beside it. LoadRules passes each key through its reader, and
 * when the value reads it goes into both the form and the working rules, so the two agree.
 * Unusable keys and bad word lines keep their defaults and are named in one notice. CheckRules
 * turns a form into rules or into the message for its first problem, and SaveRules runs it before
 * writing anything.
 */
#include "rules/RulesOptions.h"

#include "app/FileWrite.h"
#include "platform/Utf8Path.h"
#include "settings/IniFile.h"
#include "text/Gbk.h"
#include "text/TextOps.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace rules {
namespace {

using namespace text::literals;
using settings::IniFile;

constexpr std::string_view kSection = "RULES";
// Six digits cap a limit at 999999, the range the form's message gives, and keep std::stoul within
// range.
constexpr std::size_t kLimitDigits = 6;

// A title limit: digits only (spaces around them allowed), at most six of them.
std::optional<std::size_t> ReadLimit(std::string_view text) {
    const std::string digits = text::TrimWhiteSpace(text);
    if (digits.empty() || digits.size() > kLimitDigits)
        return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9')
            return std::nullopt;
    return static_cast<std::size_t>(std::stoul(digits));
}

// A prefix or suffix: any text without control characters.
std::optional<std::string> ReadTitleFrame(std::string_view text) {
    if (text::HasControlCharacter(text))
        return std::nullopt;
    return std::string(text);
}

// "真" or "假".
std::optional<bool> ReadTrueFalse(std::string_view text) {
    // Only the exact bytes match: there is no trimming, and an empty text reads as nothing.
    if (text == "真"_gbk)
        return true;
    if (text == "假"_gbk)
        return false;
    return std::nullopt;
}

// The options file trims a value and drops one pair of quotes around it: a prefix or suffix
// that begins or ends with a space or a quote goes in quotes, so it comes back as it was.
std::string QuotedWhenNeeded(const std::string& value) {
    // A prefix beginning with a space, for example, is written inside double quotes, which the
    // file drops again on reading. An empty value stays bare.
    if (value.empty())
        return value;
    auto edge = [](char c) { return c == ' ' || c == '\t' || c == '"' || c == '\''; };
    return edge(value.front()) || edge(value.back()) ? "\"" + value + "\"" : value;
}

std::optional<std::string> ReadFile(const std::string& path) {
    // Binary mode keeps each CR, which ParseTitleWords drops as it splits lines.
    std::ifstream file(platform::PathOfUtf8(path), std::ios::binary);
    if (!file)
        return std::nullopt;
    std::ostringstream content;
    content << file.rdbuf();
    if (file.bad())
        return std::nullopt;
    return content.str();
}

} // namespace

std::string TitleWordsPath(const std::string& iniPath) {
    return platform::Utf8OfPath(platform::PathOfUtf8(iniPath).parent_path() / "title_words.txt");
}

TitleWords ParseTitleWords(std::string_view bytes) {
    TitleWords words;
    // Empty lines are counted too, so each number in badLines is the line's place in the file.
    std::size_t number = 0;
    for (const std::string_view line : text::SplitLines(bytes)) {
        ++number;
        if (line.empty())
            continue;
        const std::size_t bar = text::FindExact(line, "|");
        // A bar at position 0 means an empty word. A line "word|" gives the word an empty
        // replacement.
        if (bar == std::string_view::npos || bar == 0 || text::HasControlCharacter(line)) {
            words.badLines.push_back(number);
            continue;
        }
        words.pairs.push_back(
            {std::string(line.substr(0, bar)), std::string(line.substr(bar + 1))});
    }
    return words;
}

// Every pair ends with `lineEnd`, the last one included. Loading builds the form with LF, and
// saving writes the default CRLF.
std::string TitleWordsText(const std::vector<WordPair>& pairs, std::string_view lineEnd) {
    std::string text;
    for (const WordPair& pair : pairs) {
        text += pair.word;
        text += '|';
        text += pair.replacement;
        text += lineEnd;
    }
    return text;
}

LoadedRules LoadRules(const std::string& iniPath) {
    LoadedRules loaded;
    std::vector<std::string> unusable;
    auto read = [&](const char* key) { return IniFile::Read(iniPath, kSection, key); };

    // A key's value when `parse` can use it; an unusable one keeps the default and is named.
    auto take = [&](const char* key, auto parse, auto use) {
        const std::string text = read(key);
        if (const auto value = parse(text))
            use(*value);
        else if (!text.empty())
            unusable.push_back(key);
    };
    RulesForm& form = loaded.form;
    ListingRules& rules = loaded.rules;
    take("price_factor", ReadFactor,
         [&](const std::string& value) { form.priceFactor = rules.price.factor = value; });
    take("price_add", ReadAmount,
         [&](const std::string& value) { form.priceAdd = rules.price.amount = value; });
    take("price_round", RoundingFromKey,
         [&](PriceRounding value) { form.rounding = rules.price.rounding = value; });
    take("title_prefix", ReadTitleFrame,
         [&](const std::string& value) { form.titlePrefix = rules.title.prefix = value; });
    take("title_suffix", ReadTitleFrame,
         [&](const std::string& value) { form.titleSuffix = rules.title.suffix = value; });
    // The form shows the limit as read back, so " 060 " becomes "60".
    take("title_limit", ReadLimit, [&](std::size_t value) {
        form.titleLimit = std::to_string(value);
        rules.title.limit = value;
    });
    take("skip_duplicates", ReadTrueFalse,
         [&](bool value) { form.skipDuplicates = rules.skipDuplicates = value; });

    const std::string wordsPath = TitleWordsPath(iniPath);
    std::error_code error;
    // The error_code overload does not throw on a failed check. A missing file leaves the default
    // words and no notice, while an unreadable one is named.
    if (std::filesystem::exists(platform::PathOfUtf8(wordsPath), error)) {
        if (const auto bytes = ReadFile(wordsPath)) {
            TitleWords words = ParseTitleWords(*bytes);
            // Good lines are kept even when other lines are named as bad.
            for (std::size_t line : words.badLines)
                unusable.push_back("title_words.txt 第"_gbk + std::to_string(line) + "行"_gbk);
            // The form is rebuilt from the kept pairs only, so bad lines drop out of it and are
            // gone after the next save.
            loaded.form.titleWords = TitleWordsText(words.pairs, "\n");
            loaded.rules.title.words = std::move(words.pairs);
        } else {
            unusable.push_back("title_words.txt");
        }
    }

    if (!unusable.empty()) {
        loaded.notice = "  价格与标题设置中有无法使用的值，已改用默认值："_gbk;
        for (std::size_t i = 0; i < unusable.size(); ++i)
            loaded.notice += (i > 0 ? "、"_gbk : std::string()) + unusable[i];
        loaded.notice += "\r\n";
    }
    return loaded;
}

// The checks run in order and the first failure decides the message. The bound checks come first
// so that an over-large factor or amount gets its own message rather than the general one.
RulesCheck CheckRules(const RulesForm& form) {
    // A box left empty means its default, as a key missing from the options file does.
    auto orDefault = [](const std::string& text, const char* fallback) {
        return text::TrimWhiteSpace(text).empty() ? std::string(fallback) : text;
    };
    ListingRules rules;
    // SettingAbove trims and is false for unreadable text, which then falls through to
    // ReadFactor's message.
    if (SettingAbove(form.priceFactor, kMaxPriceFactor))
        return {std::nullopt, "加价倍数不能超过100倍！"_gbk};
    if (SettingAbove(form.priceAdd, kMaxPriceAmount))
        return {std::nullopt, "加价金额不能超过100000元！"_gbk};
    // A blank box becomes the default text before it is read.
    const auto factor = ReadFactor(orDefault(form.priceFactor, "1"));
    if (!factor)
        return {std::nullopt, "加价倍数须是大于0的数字，例如 1.5！"_gbk};
    const auto amount = ReadAmount(orDefault(form.priceAdd, "0"));
    if (!amount)
        return {std::nullopt, "加价金额须是不小于0的数字，例如 5 或 2.50！"_gbk};
    rules.price = {*factor, *amount, form.rounding};

    // This is the same test ReadTitleFrame makes on loading, so a saved frame reads back.
    if (text::HasControlCharacter(form.titlePrefix) || text::HasControlCharacter(form.titleSuffix))
        return {std::nullopt, "标题前缀和后缀不能含有换行或制表符！"_gbk};
    rules.title.prefix = form.titlePrefix;
    rules.title.suffix = form.titleSuffix;
    const auto limit = ReadLimit(orDefault(form.titleLimit, "0"));
    if (!limit)
        return {std::nullopt, "标题长度上限须是0到999999的整数（0为不限）！"_gbk};
    rules.title.limit = *limit;

    // Any bad line rejects the whole form, and only the first bad line is reported.
    TitleWords words = ParseTitleWords(form.titleWords);
    if (!words.badLines.empty())
        return {std::nullopt, "替换词第"_gbk + std::to_string(words.badLines.front()) +
                                  "行无法使用，每行应为：原词|替换词（替换词可为空）"_gbk};
    rules.title.words = std::move(words.pairs);
    rules.skipDuplicates = form.skipDuplicates;
    return {std::move(rules), {}};
}

RulesSaveOutcome SaveRules(const std::string& iniPath, const RulesForm& form) {
    RulesCheck check = CheckRules(form);
    if (!check.rules)
        return {false, check.message, "提示"_gbk, {}};
    const ListingRules& rules = *check.rules;

    const RulesSaveOutcome failed{false, "配置保存失败！"_gbk, "提示"_gbk, {}};
    std::error_code ignored;
    // A folder that cannot be made is not reported here; only a failed write is.
    std::filesystem::create_directories(platform::PathOfUtf8(iniPath).parent_path(), ignored);
    const std::pair<const char*, std::string> keys[] = {
        {"price_factor", rules.price.factor},
        {"price_add", rules.price.amount},
        {"price_round", std::string(RoundingKey(rules.price.rounding))},
        {"title_prefix", QuotedWhenNeeded(rules.title.prefix)},
        {"title_suffix", QuotedWhenNeeded(rules.title.suffix)},
        {"title_limit", std::to_string(rules.title.limit)},
        {"skip_duplicates", rules.skipDuplicates ? "真"_gbk : "假"_gbk},
    };
    // Keys are written one at a time, and on a failure the keys before it stay written.
    for (const auto& [key, value] : keys)
        if (!IniFile::Write(iniPath, kSection, key, value))
            return failed;
    // The word file is written after the keys and uses CRLF line ends.
    if (!app::WriteFileAtomically(TitleWordsPath(iniPath), TitleWordsText(rules.title.words)))
        return failed;
    // The checked rules come back for the caller to put in force.
    return {true, "已经保存！"_gbk, "提示"_gbk, rules};
}

} // namespace rules
