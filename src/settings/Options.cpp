/*
 * Moves the DL_PIC and SAVE keys between the options file, the settings page controls and the
 * program-wide values. LoadOptions reads each key and keeps the control or value as it was when
 * the text matches no choice. SaveOptions writes one key per IniFile::Write call, each a separate
 * locked atomic write, so a validation message or a failed write leaves the keys written before it
 * in the file. The failure choice texts are GBK conversions of kFailureChoicesUtf8, built once and
 * compared by text.
 */
#include "settings/Options.h"

#include "platform/Utf8Path.h"
#include "settings/IniFile.h"
#include "text/Gbk.h"

#include <filesystem>
#include <system_error>

namespace settings {

using namespace text::literals;

namespace {

const std::string& FailureChoice(int index) {
    // Built on first use; index must be 0 to 2.
    static const std::string kChoices[] = {text::Utf8ToGbk(kFailureChoicesUtf8[0]),
                                           text::Utf8ToGbk(kFailureChoicesUtf8[1]),
                                           text::Utf8ToGbk(kFailureChoicesUtf8[2])};
    return kChoices[index];
}

const std::string& DefaultTitle() {
    static const std::string kTitle = "信息："_gbk;
    return kTitle;
}

const std::string& True() {
    static const std::string kTrue = "真"_gbk;
    return kTrue;
}

const std::string& False() {
    static const std::string kFalse = "假"_gbk;
    return kFalse;
}

} // namespace

void LoadOptions(const std::string& iniPath, OptionsForm& form, ProgramOptions& values) {
    auto read = [&](const char* section, const char* key) {
        return IniFile::Read(iniPath, section, key);
    };
    form.downloadDescriptionPictures = read("DL_PIC", "download") == True();
    form.taobaoOnly = read("DL_PIC", "taobao_only") == True();
    form.taobaoOnlyEnabled = form.downloadDescriptionPictures;

    const std::string fall = read("DL_PIC", "fall");
    // An empty fall means 3 and "1" to "3" map to themselves. Any other text, say "7", gives 0,
    // which leaves failureChoice and failurePolicy untouched.
    int policy = fall.empty() ? 3 : fall == "1" ? 1 : fall == "2" ? 2 : fall == "3" ? 3 : 0;
    if (policy != 0) {
        form.failureChoice = FailureChoice(policy - 1);
        values.failurePolicy = policy;
    }

    const std::string qcl = read("DL_PIC", "qcl");
    // An empty qcl or "2" means Remove; an unknown value selects no button.
    form.hyperlink = qcl.empty() || qcl == "2" ? HyperlinkChoice::Remove
                     : qcl == "1"              ? HyperlinkChoice::Keep
                     : qcl == "3"              ? HyperlinkChoice::Replace
                                               : HyperlinkChoice::None;
    form.hyperlinkReplacement = read("DL_PIC", "qcllr");

    // Only "4" gives 4; missing or any other value gives 5.
    values.packageType = read("SAVE", "type") == "4" ? 4 : 5;
    form.packageChoice = values.packageType;
}

SaveOutcome SaveOptions(const std::string& iniPath, const OptionsForm& form,
                        ProgramOptions& values) {
    const SaveOutcome failed{false, "配置保存失败！"_gbk, "提示"_gbk};
    std::error_code ignored;
    std::filesystem::create_directories(platform::PathOfUtf8(iniPath).parent_path(), ignored);

    auto write = [&](const char* section, const char* key, const std::string& value) {
        return IniFile::Write(iniPath, section, key, value);
    };
    // These two are saved before any check, so they stay written even when a message below stops
    // the save.
    if (!write("DL_PIC", "download", form.downloadDescriptionPictures ? True() : False()) ||
        !write("DL_PIC", "taobao_only", form.taobaoOnly ? True() : False()))
        return failed;

    if (form.failureChoice.empty())
        return {false, "请设置图片下载失败处理方式"_gbk, DefaultTitle()};
    // A choice text matching none of the three writes nothing and keeps failurePolicy, and the
    // save goes on.
    for (int index = 0; index < 3; ++index) {
        if (form.failureChoice == FailureChoice(index)) {
            if (!write("DL_PIC", "fall", std::to_string(index + 1)))
                return failed;
            values.failurePolicy = index + 1;
        }
    }

    if (form.hyperlink == HyperlinkChoice::Keep) {
        if (!write("DL_PIC", "qcl", "1"))
            return failed;
    } else if (form.hyperlink == HyperlinkChoice::Remove) {
        if (!write("DL_PIC", "qcl", "2"))
            return failed;
    } else {
        if (!write("DL_PIC", "qcl", "3"))
            return failed;
        // qcl 3 is already written when this message returns, and qcllr keeps its old value.
        if (form.hyperlinkReplacement.empty())
            return {false, "请填写待替换链接！"_gbk, DefaultTitle()};
        if (!write("DL_PIC", "qcllr", form.hyperlinkReplacement))
            return failed;
    }

    // Any choice other than 4, including 0, saves 5.
    const int type = form.packageChoice == 4 ? 4 : 5;
    if (!write("SAVE", "type", std::to_string(type)))
        return failed;
    values.packageType = type;
    return {true, "已经保存！"_gbk, "提示"_gbk};
}

} // namespace settings
