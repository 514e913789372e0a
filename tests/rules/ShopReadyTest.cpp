/*
 * Tests the picture and forbidden-word settings. LoadShopReady reads the PICTURES and RULES keys
 * and the forbidden_words.txt beside the options file. SaveShopReady checks a form and only then
 * writes both files. activeWords hands out the loaded word list only while the forbidden-word
 * switch is on, and unusable saved values fall back to their defaults and are named in one notice.
 */
#include "rules/ShopReady.h"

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

TEST(ShopReady, NothingSetChangesNothingAndTheShippedListIsShown) {
    TempDir dir;
    // Without a saved list, the shipped one is loaded and shown in the form, and loading writes no
    // word file.
    const LoadedShopReady loaded = LoadShopReady(dir.file("options/options.ini"));
    EXPECT_TRUE(loaded.notice.empty());
    EXPECT_TRUE(loaded.settings.pictures.leavesPicturesAlone());
    EXPECT_EQ(loaded.settings.activeWords(), nullptr);
    EXPECT_FALSE(loaded.settings.words.empty()); // at hand when switched on
    EXPECT_EQ(loaded.form.wordsText, ShippedForbiddenWords());
    EXPECT_FALSE(std::filesystem::exists(dir.file("options/forbidden_words.txt")));
}

TEST(ShopReady, SavedSettingsComeBackFromTheFiles) {
    TempDir dir;
    const std::string ini = dir.file("options/options.ini");
    ShopReadyForm form;
    form.mainSize = 800;
    form.smallLimit = 60;
    form.dropDuplicates = true;
    form.forbiddenWords = true;
    // The heading line is kept as text but is no word, and "爆款" without a "|" is a word that is
    // removed.
    form.wordsText = "# 自己的词\n最|\n爆款\n"_gbk;
    const ShopReadySaveOutcome saved = SaveShopReady(ini, form);
    ASSERT_TRUE(saved.saved) << text::GbkToUtf8(saved.message);
    EXPECT_EQ(saved.message, "已经保存！"_gbk);
    EXPECT_EQ(IniFile::Read(ini, "PICTURES", "main_size"), "800");
    EXPECT_EQ(IniFile::Read(ini, "PICTURES", "small_limit"), "60");
    EXPECT_EQ(IniFile::Read(ini, "PICTURES", "drop_duplicates"), "真"_gbk);
    EXPECT_EQ(IniFile::Read(ini, "RULES", "forbidden_words"), "真"_gbk);
    EXPECT_EQ(ReadFileBytes(dir.file("options/forbidden_words.txt")),
              "# 自己的词\r\n最|\r\n爆款\r\n"_gbk);

    const LoadedShopReady loaded = LoadShopReady(ini);
    EXPECT_TRUE(loaded.notice.empty());
    EXPECT_EQ(loaded.settings.pictures.mainSize, 800);
    EXPECT_EQ(loaded.settings.pictures.smallLimit, 60);
    EXPECT_TRUE(loaded.settings.pictures.dropDuplicates);
    ASSERT_NE(loaded.settings.activeWords(), nullptr);
    // Both "最" and "爆款" are removed, leaving "杯".
    EXPECT_EQ(loaded.settings.activeWords()->removeFrom("最爆款杯"_gbk), "杯"_gbk);
    EXPECT_EQ(loaded.form.wordsText, "# 自己的词\n最|\n爆款\n"_gbk);
}

TEST(ShopReady, UnusableValuesTakeTheirDefaultsAndAreNamed) {
    TempDir dir;
    const std::string ini = dir.file("options.ini");
    // main_size 900, small_limit -5 and drop_duplicates yes all fall back, so pictures are left
    // alone. forbidden_words stays on because its value is usable.
    WriteFileBytes(ini, "[PICTURES]\r\nmain_size=900\r\nsmall_limit=-5\r\ndrop_duplicates=yes\r\n"
                        "[RULES]\r\nforbidden_words=真\r\n"_gbk);
    WriteFileBytes(dir.file("forbidden_words.txt"), "最\r\n|坏\r\n"_gbk);
    const LoadedShopReady loaded = LoadShopReady(ini);
    EXPECT_TRUE(loaded.settings.pictures.leavesPicturesAlone());
    EXPECT_TRUE(loaded.settings.forbiddenWords);
    EXPECT_EQ(loaded.notice,
              "  图片与用词设置中有无法使用的值，已改用默认值：main_size、small_limit、"
              "drop_duplicates、forbidden_words.txt 第2行\r\n"_gbk);
}

TEST(ShopReady, AFormThatCannotBeUsedWritesNothing) {
    TempDir dir;
    const std::string ini = dir.file("options.ini");
    struct Case {
        ShopReadyForm form;
        std::string message;
    } cases[] = {
        {{640, 0, false, false, ""}, "主图尺寸只能是不处理、750、800或1000像素！"_gbk},
        {{0, 2001, false, false, ""}, "小图尺寸须是0到2000之间的整数（0为不去除）！"_gbk},
        {{0, 0, false, true, "好词\n|坏\n"_gbk},
         "禁用词第2行无法使用，每行应为：禁用词 或 禁用词|替换词"_gbk},
    };
    // Every case shares one options path, and after each refused form that file still does not
    // exist. 640 is no allowed main size, and 2001 lies outside the 0 to 2000 range.
    for (const Case& c : cases) {
        const ShopReadySaveOutcome outcome = SaveShopReady(ini, c.form);
        EXPECT_FALSE(outcome.saved);
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_FALSE(std::filesystem::exists(ini));
    }
}
