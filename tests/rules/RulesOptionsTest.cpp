/*
 * Tests the price and title settings. LoadRules reads the RULES section of the options file and
 * the title_words.txt beside it into both the form texts and the ready rules. CheckRules turns a
 * form into rules or a message, and SaveRules writes the form only after it checks out. Unusable
 * saved values fall back to their defaults one by one and are gathered into a single notice, while
 * an unusable form is refused with a message and leaves the disk untouched.
 */
#include "rules/RulesOptions.h"

#include "platform/Utf8Path.h"
#include "settings/IniFile.h"
#include "support/TempDir.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace rules;
using namespace text::literals;
using settings::IniFile;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

// With neither file present, the rules change nothing, the form shows the default texts and there
// is no notice.
TEST(RulesOptions, MissingFilesLoadRulesThatChangeNothing) {
    TempDir dir;
    const LoadedRules loaded = LoadRules(dir.file("options/options.ini"));
    EXPECT_TRUE(loaded.notice.empty());
    EXPECT_TRUE(loaded.rules.price.leavesPricesAlone());
    EXPECT_TRUE(loaded.rules.title.leavesTitlesAlone());
    EXPECT_FALSE(loaded.rules.skipDuplicates);
    EXPECT_EQ(loaded.form.priceFactor, "1");
    EXPECT_EQ(loaded.form.priceAdd, "0");
    EXPECT_EQ(loaded.form.rounding, PriceRounding::Cents);
    EXPECT_EQ(loaded.form.titleLimit, "0");
    EXPECT_EQ(loaded.form.titleWords, "");
}

TEST(RulesOptions, SavedRulesComeBackAndTheFilesHoldTheirKeys) {
    TempDir dir;
    const std::string ini = dir.file("options/options.ini");
    WriteFileBytes(dir.file("keep.txt"), "");
    RulesForm form;
    form.priceFactor = " 1.50";
    form.priceAdd = "2";
    form.rounding = PriceRounding::NinetyNine;
    form.titlePrefix = " 【包邮】"_gbk; // the spaces at the ends are part of them
    form.titleSuffix = "现货 "_gbk;
    form.titleLimit = "60";
    // In the saved file, empty lines are dropped and line ends become "\r\n". The loaded form
    // turns them back into "\n".
    form.titleWords = "厂家直销|\n保温杯|水杯|壶\r\n\n"_gbk;
    form.skipDuplicates = true;

    // SaveRules returns both the message and its title for the caller to show.
    const RulesSaveOutcome saved = SaveRules(ini, form);
    ASSERT_TRUE(saved.saved) << text::GbkToUtf8(saved.message);
    EXPECT_EQ(saved.message, "已经保存！"_gbk);
    EXPECT_EQ(saved.title, "提示"_gbk);

    // The factor is saved in its shortest form, the rounding as its key and the switch as the GBK
    // word the ini uses for true.
    const std::pair<const char*, std::string> keys[] = {
        {"price_factor", "1.5"},       {"price_add", "2"},
        {"price_round", "99"},         {"title_prefix", " 【包邮】"_gbk},
        {"title_suffix", "现货 "_gbk}, {"title_limit", "60"},
        {"skip_duplicates", "真"_gbk},
    };
    for (const auto& [key, value] : keys)
        EXPECT_EQ(IniFile::Read(ini, "RULES", key), value) << key;
    EXPECT_EQ(ReadFileBytes(dir.file("options/title_words.txt")),
              "厂家直销|\r\n保温杯|水杯|壶\r\n"_gbk);

    const LoadedRules loaded = LoadRules(ini);
    EXPECT_TRUE(loaded.notice.empty()) << text::GbkToUtf8(loaded.notice);
    EXPECT_EQ(loaded.form.priceFactor, "1.5");
    EXPECT_EQ(loaded.form.rounding, PriceRounding::NinetyNine);
    EXPECT_EQ(loaded.form.titlePrefix, " 【包邮】"_gbk);
    EXPECT_EQ(loaded.form.titleSuffix, "现货 "_gbk);
    EXPECT_EQ(loaded.form.titleWords, "厂家直销|\n保温杯|水杯|壶\n"_gbk);
    EXPECT_TRUE(loaded.form.skipDuplicates);
    const ListingRules& rules = loaded.rules;
    // The NinetyNine rounding lifts the computed 17 to 17.99.
    EXPECT_EQ(rules.price.apply("10"), "17.99"); // 10 × 1.5 + 2
    ASSERT_EQ(rules.title.words.size(), 2u);
    EXPECT_EQ(rules.title.words[1].replacement, "水杯|壶"_gbk); // split at the first "|"
    EXPECT_EQ(rules.title.limit, 60u);
    EXPECT_TRUE(rules.skipDuplicates);
    // The rules that SaveRules returns match the ones loaded back.
    EXPECT_EQ(saved.rules.title.prefix, rules.title.prefix);
}

TEST(RulesOptions, GarbageTakesTheDefaultsAndIsNamedInOneNotice) {
    TempDir dir;
    const std::string ini = dir.file("options.ini");
    // Every RULES value here except title_prefix is unusable. The DL_PIC key is not named in the
    // notice.
    WriteFileBytes(ini, "[DL_PIC]\r\nfall=3\r\n[RULES]\r\nprice_factor=0\r\nprice_add=-1\r\n"
                        "price_round=half\r\ntitle_prefix=新\r\ntitle_limit=abc\r\n"
                        "skip_duplicates=yes\r\n"_gbk);
    WriteFileBytes(dir.file("title_words.txt"),
                   "good|fine\r\nno bar here\r\n|empty word\r\n\r\ntab\t|x\r\nlast|"_gbk);

    const LoadedRules loaded = LoadRules(ini);
    // The notice names the bad keys first, then the bad word-file lines, and ends in "\r\n".
    EXPECT_EQ(text::GbkToUtf8(loaded.notice),
              "  价格与标题设置中有无法使用的值，已改用默认值：price_factor、price_add、"
              "price_round、title_limit、skip_duplicates、title_words.txt 第2行、"
              "title_words.txt 第3行、title_words.txt 第5行\r\n");
    EXPECT_TRUE(loaded.rules.price.leavesPricesAlone());
    EXPECT_EQ(loaded.form.priceFactor, "1");
    EXPECT_EQ(loaded.form.titleLimit, "0");
    EXPECT_FALSE(loaded.rules.skipDuplicates);
    EXPECT_EQ(loaded.rules.title.prefix, "新"_gbk); // the good values stay
    ASSERT_EQ(loaded.rules.title.words.size(), 2u);
    EXPECT_EQ(loaded.rules.title.words[0].word, "good");
    EXPECT_EQ(loaded.rules.title.words[1].word, "last");
    EXPECT_EQ(loaded.rules.title.words[1].replacement, "");
    // The form's word text is rebuilt from the usable pairs only.
    EXPECT_EQ(loaded.form.titleWords, "good|fine\nlast|\n");
}

TEST(RulesOptions, AFormThatCannotBeUsedIsRefusedAndNothingIsWritten) {
    struct Case {
        const char* what;
        void (*change)(RulesForm&);
        const char* message;
    } cases[] = {
        {"factor zero", [](RulesForm& f) { f.priceFactor = "0"; },
         "加价倍数须是大于0的数字，例如 1.5！"},
        {"factor negative", [](RulesForm& f) { f.priceFactor = "-1.5"; },
         "加价倍数须是大于0的数字，例如 1.5！"},
        {"factor not a number", [](RulesForm& f) { f.priceFactor = "1.5倍"; },
         "加价倍数须是大于0的数字，例如 1.5！"},
        {"amount negative", [](RulesForm& f) { f.priceAdd = "-2"; },
         "加价金额须是不小于0的数字，例如 5 或 2.50！"},
        // Beyond what a shop can list: a 26-digit factor once made 28-digit prices.
        {"factor too large", [](RulesForm& f) { f.priceFactor = "12345678901234567890123456"; },
         "加价倍数不能超过100倍！"},
        {"factor just too large", [](RulesForm& f) { f.priceFactor = "100.01"; },
         "加价倍数不能超过100倍！"},
        {"amount too large", [](RulesForm& f) { f.priceAdd = "100000.5"; },
         "加价金额不能超过100000元！"},
        {"limit negative", [](RulesForm& f) { f.titleLimit = "-1"; },
         "标题长度上限须是0到999999的整数（0为不限）！"},
        {"limit too large", [](RulesForm& f) { f.titleLimit = "1234567"; },
         "标题长度上限须是0到999999的整数（0为不限）！"},
        {"limit with decimals", [](RulesForm& f) { f.titleLimit = "60.5"; },
         "标题长度上限须是0到999999的整数（0为不限）！"},
        {"tab in the prefix", [](RulesForm& f) { f.titlePrefix = "a\tb"; },
         "标题前缀和后缀不能含有换行或制表符！"},
        {"pair without bar", [](RulesForm& f) { f.titleWords = "a|b\n\nc\n"; },
         "替换词第3行无法使用，每行应为：原词|替换词（替换词可为空）"},
        {"pair with an empty word", [](RulesForm& f) { f.titleWords = "|b\n"; },
         "替换词第1行无法使用，每行应为：原词|替换词（替换词可为空）"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string ini = dir.file("options/options.ini");
        RulesForm form;
        c.change(form);
        EXPECT_FALSE(CheckRules(form).rules.has_value()) << c.what;
        const RulesSaveOutcome outcome = SaveRules(ini, form);
        EXPECT_FALSE(outcome.saved) << c.what;
        EXPECT_EQ(text::GbkToUtf8(outcome.message), c.message) << c.what;
        EXPECT_EQ(text::GbkToUtf8(outcome.title), "提示") << c.what;
        EXPECT_FALSE(std::filesystem::exists(dir.file("options"))) << c.what;
    }
}

// Blank or spaces-only boxes are read as their defaults instead of being refused: factor 1, amount
// 0 and limit 0.
TEST(RulesOptions, EmptyBoxesMeanTheirDefaults) {
    RulesForm form;
    form.priceFactor = form.priceAdd = " ";
    form.titleLimit = "";
    const RulesCheck check = CheckRules(form);
    ASSERT_TRUE(check.rules.has_value()) << text::GbkToUtf8(check.message);
    EXPECT_TRUE(check.rules->price.leavesPricesAlone());
    EXPECT_EQ(check.rules->price.factor, "1");
    EXPECT_EQ(check.rules->title.limit, 0u);
}

TEST(RulesOptions, AWriteThatFailsIsReported) {
    TempDir dir;
    // A file standing where the options folder must go makes the write fail. SaveRules then
    // reports its failure message instead of the saved one.
    WriteFileBytes(dir.file("options"), "a file where the folder should be");
    const RulesSaveOutcome outcome = SaveRules(dir.file("options/options.ini"), RulesForm{});
    EXPECT_FALSE(outcome.saved);
    EXPECT_EQ(outcome.message, "配置保存失败！"_gbk);
}

// The options folder named with Chinese characters and a space: saving makes the folder and the
// word list beside the options file, loading finds them again (a path read in the C library's
// code page would make and look for another folder).
TEST(RulesOptions, AnOptionsFolderWithChineseCharactersHoldsTheRulesAndTheWordList) {
    TempDir dir;
    const std::filesystem::path folder = dir.path() / platform::PathOfUtf8("店铺 设置");
    const std::string ini = platform::Utf8OfPath(folder / "options.ini");
    RulesForm form;
    form.titleLimit = "30";
    form.titleWords = "厂家直销|\n"_gbk;
    const RulesSaveOutcome saved = SaveRules(ini, form);
    ASSERT_TRUE(saved.saved) << text::GbkToUtf8(saved.message);
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "options.ini"));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "title_words.txt"));
    // TitleWordsPath puts the word list in the options file's own folder and keeps the UTF-8 path
    // intact.
    EXPECT_EQ(TitleWordsPath(ini), platform::Utf8OfPath(folder / "title_words.txt"));

    const LoadedRules loaded = LoadRules(ini);
    EXPECT_TRUE(loaded.notice.empty()) << text::GbkToUtf8(loaded.notice);
    EXPECT_EQ(loaded.rules.title.limit, 30u);
    ASSERT_EQ(loaded.rules.title.words.size(), 1u);
    EXPECT_EQ(loaded.rules.title.words[0].word, "厂家直销"_gbk);
}
