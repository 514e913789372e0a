#pragma once
// The package-run options: how they load from the options file into the settings page and the
// program-wide values, and how the page saves them back.

#include <string>

namespace settings {

// The hyperlink radio buttons: keep (qcl 1), remove (qcl 2), replace (qcl 3), or none selected.
enum class HyperlinkChoice { None, Keep, Remove, Replace };

// The combo box items for a failed description picture, in order; item N is FailurePolicy N+1.
inline constexpr const char* kFailureChoicesUtf8[] = {"保持不变", "删除图片",
                                                      "重新下载 仍失败删除"};

// The state of the settings page controls.
struct OptionsForm {
    bool downloadDescriptionPictures = false; // download
    bool taobaoOnly = false;                  // taobao_only
    bool taobaoOnlyEnabled = true;            // disabled when downloads were off at load
    std::string failureChoice;                // combo box text (GBK), empty before a choice
    HyperlinkChoice hyperlink = HyperlinkChoice::None;
    std::string hyperlinkReplacement; // qcllr (GBK)
    int packageChoice = 0;            // 4 or 5: the selected package radio button; 0 none
};

// The program-wide values a run uses; they change only at load and on save.
struct ProgramOptions {
    int failurePolicy = 0; // 1 keep, 2 delete, 3 retry then delete
    int packageType = 0;   // 4 Alibaba business-assistant data, 5 Taobao Assistant CSV
};

// Loads the options file into the form and the program-wide values. A missing file loads as
// all keys empty; values that match no choice leave the control (and value) as it was.
void LoadOptions(const std::string& iniPath, OptionsForm& form, ProgramOptions& values);

struct SaveOutcome {
    bool saved = false;  // every key of the form was written
    std::string message; // the message box text (GBK)
    std::string title;   // its title (GBK)
};

// Saves the form key by key. Stops at a validation message, leaving the keys written before in
// place. Creates the options folder when it is missing, and reports a write that failed.
SaveOutcome SaveOptions(const std::string& iniPath, const OptionsForm& form,
                        ProgramOptions& values);

} // namespace settings
