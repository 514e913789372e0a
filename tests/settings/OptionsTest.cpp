#include "settings/Options.h"
#include "settings/IniFile.h"
#include "support/TempDir.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace settings;
using namespace text::literals;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

TEST(Options, MissingFileLoadsTheDefaults) {
    TempDir dir;
    OptionsForm form;
    ProgramOptions values;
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
    ProgramOptions values{1, 5};
    form.packageChoice = 4;
    form.failureChoice = "";
    SaveOutcome outcome = SaveOptions(path, form, values);
    EXPECT_FALSE(outcome.saved);
    EXPECT_EQ(outcome.message, "请设置图片下载失败处理方式"_gbk);
    EXPECT_EQ(outcome.title, "信息："_gbk);
    EXPECT_EQ(IniFile::Read(path, "DL_PIC", "download"), "假"_gbk); // written before the stop
    EXPECT_EQ(IniFile::Read(path, "DL_PIC", "fall"), "");

    form.failureChoice = "删除图片"_gbk;
    form.hyperlink = HyperlinkChoice::Replace;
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
    outcome = SaveOptions(path, form, values);
    EXPECT_TRUE(outcome.saved);
    EXPECT_EQ(IniFile::Read(path, "DL_PIC", "fall"), "2");
}

TEST(Options, AFailedWriteIsReportedNotPraised) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0500), 0);
    OptionsForm form;
    form.failureChoice = "删除图片"_gbk;
    ProgramOptions values;
    const SaveOutcome outcome = SaveOptions(dir.file("options.ini"), form, values);
    chmod(dir.path().c_str(), 0700);
    EXPECT_FALSE(outcome.saved);
    EXPECT_EQ(outcome.message, "配置保存失败！"_gbk);
}

TEST(Options, AFailedWriteIsReportedEvenForRoot) {
    TempDir dir;
    // A folder where the options file should be cannot be replaced by a file.
    ASSERT_EQ(mkdir(dir.file("options.ini").c_str(), 0700), 0);
    OptionsForm form;
    form.failureChoice = "删除图片"_gbk;
    ProgramOptions values;
    const SaveOutcome outcome = SaveOptions(dir.file("options.ini"), form, values);
    EXPECT_FALSE(outcome.saved);
    EXPECT_EQ(outcome.message, "配置保存失败！"_gbk);
    EXPECT_EQ(outcome.title, "提示"_gbk);
}
