#pragma once
// Section LIST of the options file: what becomes of the product list when the windowed program
// ends. keep_at_exit (真 / 假, on when missing): a normal end with products in the list keeps
// the list's copy, and the next start offers it back.

#include <string>

namespace settings {

struct ListSettings {
    bool keepAtExit = true;
};

ListSettings LoadListSettings(const std::string& iniPath);

// Writes keep_at_exit (the options folder made when missing); false when the file could not
// be written.
bool SaveKeepListAtExit(const std::string& iniPath, bool keep);

} // namespace settings
