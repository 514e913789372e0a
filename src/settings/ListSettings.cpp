/*
 * Keeps LIST/keep_at_exit as the GBK texts 真 and 假.
 */
#include "settings/ListSettings.h"

#include "settings/IniFile.h"
#include "text/Gbk.h"

#include <filesystem>

namespace settings {

using namespace text::literals;

ListSettings LoadListSettings(const std::string& iniPath) {
    ListSettings s;
    // Only an exact 假 turns keeping off; a missing, empty or other value keeps the list.
    s.keepAtExit = IniFile::Read(iniPath, "LIST", "keep_at_exit") != "假"_gbk;
    return s;
}

bool SaveKeepListAtExit(const std::string& iniPath, bool keep) {
    std::error_code ignored;
    // A folder that cannot be made is ignored here and shows up as Write returning false.
    std::filesystem::create_directories(std::filesystem::path(iniPath).parent_path(), ignored);
    return IniFile::Write(iniPath, "LIST", "keep_at_exit", keep ? "真"_gbk : "假"_gbk);
}

} // namespace settings
