/*
 * Tests LoadOptions and SaveOptions, which move settings between an ini file, the form's fields
 * (OptionsForm) and the values a run uses (ProgramOptions). Loading maps the numbers stored under
 * fall and qcl to combo-box choices and a failure policy. A number that matches no choice leaves
 * both untouched. Saving writes the keys one by one in a fixed order and can stop at a validation
 * message after some keys are already on disk. SaveOptions creates a missing folder, and it
 * reports a failed write with its own message and title.
 */
#include "settings/Options.h"
#include "settings/IniFile.h"
#include "support/TempDir.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace settings;
using namespace text::literals;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

TEST(Options, MissingFileLoadsTheDefaults) {
    TempDir dir;
    OptionsForm form;
    ProgramOptions values;
    // Neither the folder nor the file exists, so every field comes from the defaults: failure
    // policy 3, package type 5 and a hyperlink choice of Remove.
    LoadOptions(dir.file("options/options.ini"), form, values);
    EXPECT_FALSE(form.downloadDescriptionPictures);
    EXPECT_FALSE(form.taobaoOnly);
    EXPECT_FALSE(form.taobaoOnlyEnabled);
    EXPECT_EQ(form.failureChoice, "重新下载 仍失败删除"_gbk);
    EXPECT_EQ(values.failurePolicy, 3);
    EXPECT_EQ(form.hyperlink, HyperlinkChoice::Remove);
    EXPECT_EQ(values.packageType, 5);
    EXPECT_EQ(form.packageChoice, 5);
}

TEST(Options, LoadReadsEveryValue) {
    struct Case {
        std::string ini;
        int failurePolicy;
        std::string failureChoice;
        HyperlinkChoice hyperlink;
        int packageType;
    } cases[] = {
        {"[DL_PIC]\nfall=1\nqcl=1\n[SAVE]\ntype=4\n", 1, "保持不变"_gbk, HyperlinkChoice::Keep, 4},
        {"[DL_PIC]\nfall=2\nqcl=3\n", 2, "删除图片"_gbk, HyperlinkChoice::Replace, 5},
        {"[DL_PIC]\nfall=3\nqcl=2\n[SAVE]\ntype=x\n", 3, "重新下载 仍失败删除"_gbk,
         HyperlinkChoice::Remove, 5},
        // Values that match no choice leave the combo box and FailurePolicy as they were.
        {"[DL_PIC]\nfall=9\nqcl=7\n", 0, "", HyperlinkChoice::None, 5},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteFileBytes(dir.file("options.ini"), c.ini);
        OptionsForm form;
        ProgramOptions values;
        LoadOptions(dir.file("options.ini"), form, values);
        EXPECT_EQ(values.failurePolicy, c.failurePolicy) << c.ini;
        EXPECT_EQ(form.failureChoice, c.failureChoice) << c.ini;
        EXPECT_EQ(form.hyperlink, c.hyperlink) << c.ini;
        EXPECT_EQ(values.packageType, c.packageType) << c.ini;
    }

    TempDir dir;
    // Boolean options are stored as these two text values, not as digits.
    WriteFileBytes(dir.file("o.ini"),
                   "[DL_PIC]\r\ndownload=真\r\ntaobao_only=真\r\nqcl=1\r\nqcllr=http://a/\r\n"_gbk);
    OptionsForm form;
    ProgramOptions values;
    LoadOptions(dir.file("o.ini"), form, values);
    EXPECT_TRUE(form.downloadDescriptionPictures);
    EXPECT_TRUE(form.taobaoOnly);
    EXPECT_TRUE(form.taobaoOnlyEnabled);
    EXPECT_EQ(form.hyperlinkReplacement, "http://a/"); // read whatever qcl says
}

TEST(Options, SaveOnAFreshInstallCreatesTheFolderAndWritesEveryKey) {
    TempDir dir;
    const std::string path = dir.file("options/options.ini");
    OptionsForm form;
    ProgramOptions values;
    LoadOptions(path, form, values);
    // The folder "options" is missing, and SaveOptions creates it. qcllr is left out because the
    // hyperlink choice is Remove, not Replace.
    const SaveOutcome outcome = SaveOptions(path, form, values);
    EXPECT_TRUE(outcome.saved);
    EXPECT_EQ(outcome.message, "已经保存！"_gbk);
    EXPECT_EQ(outcome.title, "提示"_gbk);
    EXPECT_EQ(ReadFileBytes(path),
              "[DL_PIC]\r\ndownload=假\r\ntaobao_only=假\r\nfall=3\r\nqcl=2\r\n"
              "[SAVE]\r\ntype=5\r\n"_gbk);
}

TEST(Options, SaveStopsAtItsValidationMessages) {
    TempDir dir;
    const std::string path = dir.file("options.ini");
    OptionsForm form;
    // ProgramOptions holds failure policy 1 and package type 5 here, as the later checks on
    // failurePolicy and packageType show.
    ProgramOptions values{1, 5};
    form.packageChoice = 4;
    form.failureChoice = "";
    // An empty failure choice stops the save after download is written and before fall.
    SaveOutcome outcome = SaveOptions(path, form, values);
    EXPECT_FALSE(outcome.saved);
    EXPECT_EQ(outcome.message, "请设置图片下载失败处理方式"_gbk);
    EXPECT_EQ(outcome.title, "信息："_gbk);
    EXPECT_EQ(IniFile::Read(path, "DL_PIC", "download"), "假"_gbk); // written before the stop
    EXPECT_EQ(IniFile::Read(path, "DL_PIC", "fall"), "");

    form.failureChoice = "删除图片"_gbk;
    form.hyperlink = HyperlinkChoice::Replace;
    // This time fall and qcl are written and values.failurePolicy becomes 2. The empty replacement
    // link then stops the save before SAVE/type, so values.packageType is not updated.
    outcome = SaveOptions(path, form, values);
    EXPECT_EQ(outcome.message, "请填写待替换链接！"_gbk);
    EXPECT_EQ(IniFile::Read(path, "DL_PIC", "qcl"), "3");
    EXPECT_EQ(IniFile::Read(path, "SAVE", "type"), "");
    EXPECT_EQ(values.failurePolicy, 2);
    EXPECT_EQ(values.packageType, 5); // not saved, so the run keeps the loaded kind

    form.hyperlinkReplacement = "http://shop.example/";
    outcome = SaveOptions(path, form, values);
    EXPECT_TRUE(outcome.saved);
    EXPECT_EQ(IniFile::Read(path, "DL_PIC", "qcllr"), "http://shop.example/");
    EXPECT_EQ(values.packageType, 4);

    // A combo text that is none of the items writes no fall key and keeps the policy.
    form.failureChoice = "other";
    // fall keeps the 2 written by the earlier save.
    outcome = SaveOptions(path, form, values);
    EXPECT_TRUE(outcome.saved);
    EXPECT_EQ(IniFile::Read(path, "DL_PIC", "fall"), "2");
}

// A write that fails is reported, never praised. Root ignores permission bits, so the cases that
// fail for every user come first and always run.
TEST(Options, AFailedWriteIsReportedNotPraised) {
    struct Case {
        const char* what;
        std::function<std::string(const TempDir&)> prepare; // gives the options file's path
    };
    // Each case makes writing fail in its own way. The first fails because a folder has the file's
    // name, the second because a folder is needed where a regular file is, and the third because
    // the folder has no write permission.
    const std::vector<Case> cases = {
        {"a folder where the file should be",
         [](const TempDir& dir) {
             std::filesystem::create_directory(dir.file("options.ini"));
             return dir.file("options.ini");
         }},
        {"a path under a regular file",
         [](const TempDir& dir) {
             WriteFileBytes(dir.file("options"), "a file, not a folder");
             return dir.file("options/options.ini");
         }},
        {"a read-only folder (not for root)",
         [](const TempDir& dir) {
             chmod(dir.path().c_str(), 0500);
             return dir.file("options.ini");
         }},
    };
    for (const Case& c : cases) {
        if (geteuid() == 0 && std::string_view(c.what).ends_with("(not for root)"))
            continue;
        TempDir dir;
        const std::string path = c.prepare(dir);
        OptionsForm form;
        // A valid choice gets the save past validation, so the only failure left is the write.
        form.failureChoice = "删除图片"_gbk;
        ProgramOptions values;
        const SaveOutcome outcome = SaveOptions(path, form, values);
        // Write permission is given back before the checks, so TempDir can delete the folder's
        // contents later.
        chmod(dir.path().c_str(), 0700);
        EXPECT_FALSE(outcome.saved) << c.what;
        EXPECT_EQ(outcome.message, "配置保存失败！"_gbk) << c.what;
        EXPECT_EQ(outcome.title, "提示"_gbk) << c.what;
    }
}
