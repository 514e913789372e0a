/*
 * Tests how a chosen save path is split into its folder, kept with its trailing separator, and a
 * package base name. It also tests how a path picked in a save dialog is completed and refused,
 * and how server settings fall back to their defaults. ApplyChosenSavePath first decides whether
 * to append ".csv", then derives the parts, and refuses a path whose base name comes out empty.
 */
#include "settings/SavePath.h"
#include "settings/ServerSettings.h"
#include "support/TempDir.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>

using namespace settings;
using namespace text::literals;

TEST(SavePath, DeriveDirectoryAndBaseName) {
    struct Case {
        std::string path, directory, baseName;
    } cases[] = {
        {"/out/goods.csv", "/out/", "goods"},
        {"/data.old/goods", "/data.old/", ""}, // a point only in the directory
        {"/out/a.b.csv", "/out/", "a"},
        {"/out/.csv", "/out/", ""},
        {"goods.csv", "", "goods"}, // no separator
        {"", "", ""},
        {"/out/", "/out/", ""},
        {"/输出/宝贝.csv"_gbk, "/输出/"_gbk, "宝贝"_gbk},
    };
    for (const Case& c : cases) {
        const SavePathParts parts = DeriveSavePathParts(c.path);
        EXPECT_EQ(parts.saveDirectory, c.directory) << c.path;
        EXPECT_EQ(parts.packageBaseName, c.baseName) << c.path;
    }
}

TEST(SavePath, ChooseAppendsCsvOnlyWithoutAnyPointAndRefusesAnEmptyName) {
    struct Case {
        std::string chosen, pathText, directory, baseName, message;
    } cases[] = {
        {"/out/goods", "/out/goods.csv", "/out/", "goods", ""},
        {"/out/goods.txt", "/out/goods.txt", "/out/", "goods", ""},
        {"/out/a.b.csv", "/out/a.b.csv", "/out/", "a", ""},
        {"/my.folder/goods", "", "/my.folder/", "", "请检查文件名是否正确！"_gbk},
        {"/out/.csv", "", "/out/", "", "请检查文件名是否正确！"_gbk},
    };
    for (const Case& c : cases) {
        const ChosenSavePath chosen = ApplyChosenSavePath(c.chosen);
        EXPECT_EQ(chosen.pathText, c.pathText) << c.chosen;
        EXPECT_EQ(chosen.parts.saveDirectory, c.directory) << c.chosen;
        EXPECT_EQ(chosen.parts.packageBaseName, c.baseName) << c.chosen;
        EXPECT_EQ(chosen.message, c.message) << c.chosen;
    }
}

TEST(ServerSettings, DefaultsAndOverrides) {
    testing_support::TempDir dir;
    // With no file, every field keeps its default. The preset and news page default to empty
    // strings.
    const ServerSettings defaults = LoadServerSettings(dir.file("none.ini"));
    EXPECT_EQ(defaults.preset, "");
    EXPECT_EQ(defaults.rotationOffset, 3);
    EXPECT_EQ(defaults.keyLength, 7);
    EXPECT_EQ(defaults.secretLength, 12);
    EXPECT_EQ(defaults.gateway, "gw.open.1688.com");
    EXPECT_EQ(defaults.detailHost, "detail.1688.com");
    EXPECT_EQ(defaults.tmallDetailHost, "detail.tmall.com");
    EXPECT_EQ(defaults.taobaoItemHost, "item.taobao.com");
    EXPECT_EQ(defaults.securityHost, "sec.1688.com");
    EXPECT_EQ(defaults.loginHost, "login.1688.com");
    EXPECT_EQ(defaults.newsPage, "");

    // rotation_offset=5 is accepted. key_length is not a number and secret_length is negative, so
    // both keep their defaults. The other keys are absent.
    testing_support::WriteFileBytes(dir.file("o.ini"),
                                    "[SERVER]\npreset=http://127.0.0.1:9/p\nrotation_offset=5\n"
                                    "key_length=x\nsecret_length=-3\ngateway=127.0.0.1:8080\n");
    const ServerSettings s = LoadServerSettings(dir.file("o.ini"));
    EXPECT_EQ(s.preset, "http://127.0.0.1:9/p");
    EXPECT_EQ(s.rotationOffset, 5);
    EXPECT_EQ(s.keyLength, 7);     // not a number: default
    EXPECT_EQ(s.secretLength, 12); // not positive: default
    EXPECT_EQ(s.gateway, "127.0.0.1:8080");
}
