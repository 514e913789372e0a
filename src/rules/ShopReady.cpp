/*
 * Loads, checks and saves three things: the picture settings under section PICTURES, the
 * forbidden-word switch under RULES, and the word list in forbidden_words.txt beside the options
 * file. LoadShopReady reads each key through its reader into both the form and the working
 * settings, and names the values it cannot use in one notice. Unlike the title words, the form
 * keeps the list's own text, comments and bad lines included. The shipped list stands in when the
 * file is missing or unreadable. SaveShopReady runs CheckShopReady before writing anything.
 */
#include "rules/ShopReady.h"

#include "app/FileWrite.h"
#include "platform/Utf8Path.h"
#include "settings/IniFile.h"
#include "text/Gbk.h"
#include "text/TextOps.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace rules {
namespace {

using namespace text::literals;
using settings::IniFile;

constexpr std::string_view kPictures = "PICTURES";
constexpr std::string_view kRules = "RULES";

// Digits only (spaces around them allowed), at most four of them.
std::optional<int> ReadPixels(std::string_view text) {
    // Four digits keep a value at 9999 at most, so std::stoi cannot overflow.
    const std::string digits = text::TrimWhiteSpace(text);
    if (digits.empty() || digits.size() > 4 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoi(digits);
}

// Only sizes listed in kMainPictureSizes are accepted.
std::optional<int> ReadMainSize(std::string_view text) {
    const auto size = ReadPixels(text);
    if (size && std::find(kMainPictureSizes.begin(), kMainPictureSizes.end(), *size) !=
                    kMainPictureSizes.end())
        return size;
    return std::nullopt;
}

// Zero is accepted; anything above kMaxSmallLimit is not.
std::optional<int> ReadSmallLimit(std::string_view text) {
    const auto limit = ReadPixels(text);
    if (limit && *limit <= kMaxSmallLimit)
        return limit;
    return std::nullopt;
}

std::optional<bool> ReadTrueFalse(std::string_view text) {
    if (text == "真"_gbk)
        return true;
    if (text == "假"_gbk)
        return false;
    return std::nullopt;
}

std::optional<std::string> ReadFile(const std::string& path) {
    // Binary mode keeps CR bytes, which WithLineEnds drops afterwards.
    std::ifstream file(platform::PathOfUtf8(path), std::ios::binary);
    if (!file)
        return std::nullopt;
    std::ostringstream content;
    content << file.rdbuf();
    if (file.bad())
        return std::nullopt;
    return content.str();
}

// The list's lines ended by `lineEnd`, whatever ended them before.
std::string WithLineEnds(std::string_view text, std::string_view lineEnd) {
    std::string lines;
    // Every line gets `lineEnd`, the last one included, and a final LF adds no extra line.
    // Example: a CR LF LF b with an LF end gives a LF LF b LF, and empty text gives empty text.
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t lineFeed = text.find('\n', start);
        std::string_view line = text.substr(
            start, lineFeed == std::string_view::npos ? std::string_view::npos : lineFeed - start);
        start = lineFeed == std::string_view::npos ? text.size() : lineFeed + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines += line;
        lines += lineEnd;
    }
    return lines;
}

} // namespace

std::string ForbiddenWordsPath(const std::string& iniPath) {
    return platform::Utf8OfPath(platform::PathOfUtf8(iniPath).parent_path() /
                                "forbidden_words.txt");
}

LoadedShopReady LoadShopReady(const std::string& iniPath) {
    LoadedShopReady loaded;
    std::vector<std::string> unusable;
    // The section is passed in because the keys come from two sections.
    auto take = [&](std::string_view section, const char* key, auto parse, auto use) {
        const std::string text = IniFile::Read(iniPath, section, key);
        if (const auto value = parse(text))
            use(*value);
        else if (!text.empty())
            unusable.push_back(key);
    };
    ShopReadyForm& form = loaded.form;
    PictureCare& pictures = loaded.settings.pictures;
    take(kPictures, "main_size", ReadMainSize,
         [&](int value) { form.mainSize = pictures.mainSize = value; });
    take(kPictures, "small_limit", ReadSmallLimit,
         [&](int value) { form.smallLimit = pictures.smallLimit = value; });
    take(kPictures, "drop_duplicates", ReadTrueFalse,
         [&](bool value) { form.dropDuplicates = pictures.dropDuplicates = value; });
    take(kRules, "forbidden_words", ReadTrueFalse,
         [&](bool value) { form.forbiddenWords = loaded.settings.forbiddenWords = value; });

    const std::string wordsPath = ForbiddenWordsPath(iniPath);
    std::optional<std::string> bytes;
    std::error_code error;
    // A missing file is not named. An existing file that cannot be read is named, and the shipped
    // list is used instead.
    if (std::filesystem::exists(platform::PathOfUtf8(wordsPath), error)) {
        bytes = ReadFile(wordsPath);
        if (!bytes)
            unusable.push_back("forbidden_words.txt");
    }
    if (!bytes)
        bytes = ShippedForbiddenWords();
    ForbiddenWordLines words = ParseForbiddenWords(*bytes);
    // Bad lines are named but stay in the form text, so CheckShopReady refuses the form until they
    // are edited or removed.
    for (std::size_t line : words.badLines)
        unusable.push_back("forbidden_words.txt 第"_gbk + std::to_string(line) + "行"_gbk);
    // The form keeps the raw text with LF ends, not text rebuilt from the pairs.
    form.wordsText = WithLineEnds(*bytes, "\n");
    loaded.settings.words = ForbiddenWords(std::move(words.pairs));

    if (!unusable.empty()) {
        loaded.notice = "  图片与用词设置中有无法使用的值，已改用默认值："_gbk;
        for (std::size_t i = 0; i < unusable.size(); ++i)
            loaded.notice += (i > 0 ? "、"_gbk : std::string()) + unusable[i];
        loaded.notice += "\r\n";
    }
    return loaded;
}

ShopReadyCheck CheckShopReady(const ShopReadyForm& form) {
    ShopReady settings;
    // The form holds numbers, not text, so only membership and range are checked.
    if (std::find(kMainPictureSizes.begin(), kMainPictureSizes.end(), form.mainSize) ==
        kMainPictureSizes.end())
        return {std::nullopt, "主图尺寸只能是不处理、750、800或1000像素！"_gbk};
    if (form.smallLimit < 0 || form.smallLimit > kMaxSmallLimit)
        return {std::nullopt, "小图尺寸须是0到2000之间的整数（0为不去除）！"_gbk};
    settings.pictures = {form.mainSize, form.smallLimit, form.dropDuplicates};
    settings.forbiddenWords = form.forbiddenWords;
    // Any bad line rejects the form, and the first one is reported.
    ForbiddenWordLines words = ParseForbiddenWords(form.wordsText);
    if (!words.badLines.empty())
        return {std::nullopt, "禁用词第"_gbk + std::to_string(words.badLines.front()) +
                                  "行无法使用，每行应为：禁用词 或 禁用词|替换词"_gbk};
    settings.words = ForbiddenWords(std::move(words.pairs));
    return {std::move(settings), {}};
}

ShopReadySaveOutcome SaveShopReady(const std::string& iniPath, const ShopReadyForm& form) {
    ShopReadyCheck check = CheckShopReady(form);
    if (!check.settings)
        return {false, check.message, "提示"_gbk, {}};
    const ShopReady& settings = *check.settings;
    const ShopReadySaveOutcome failed{false, "配置保存失败！"_gbk, "提示"_gbk, {}};
    std::error_code ignored;
    // A folder that cannot be made is not itself reported.
    std::filesystem::create_directories(platform::PathOfUtf8(iniPath).parent_path(), ignored);
    auto yesNo = [](bool value) { return value ? "真"_gbk : "假"_gbk; };
    const std::vector<std::pair<std::string, std::string>> pictureKeys = {
        {"main_size", std::to_string(settings.pictures.mainSize)},
        {"small_limit", std::to_string(settings.pictures.smallLimit)},
        {"drop_duplicates", yesNo(settings.pictures.dropDuplicates)},
    };
    // The picture keys go in one WriteKeys call, and the switch is written only when that call
    // succeeded. Either failure stops before the word file is written.
    if (!IniFile::WriteKeys(iniPath, kPictures, pictureKeys) ||
        !IniFile::Write(iniPath, kRules, "forbidden_words", yesNo(settings.forbiddenWords)))
        return failed;
    // The form's own text is saved with CRLF ends, keeping comments and order as typed.
    if (!app::WriteFileAtomically(ForbiddenWordsPath(iniPath),
                                  WithLineEnds(form.wordsText, "\r\n")))
        return failed;
    // The checked settings are moved out, since `check` is not used again.
    return {true, "已经保存！"_gbk, "提示"_gbk, std::move(check.settings).value()};
}

} // namespace rules
