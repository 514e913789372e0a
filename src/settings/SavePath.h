#pragma once
// The package file path: its directory (where the picture folder goes) and its base name.

#include <string>
#include <string_view>

namespace settings {

struct SavePathParts {
    std::string saveDirectory;   // up to and including the last "/"; empty without one
    std::string packageBaseName; // the file part up to its first "."; empty without a "."
};

SavePathParts DeriveSavePathParts(std::string_view path);

// The outcome of choosing a new package path in the file dialog.
struct ChosenSavePath {
    std::string pathText; // the text the save-path box gets ("" when refused)
    SavePathParts parts;  // the new SaveDirectory and PackageBaseName
    std::string message;  // a message for the user (GBK), empty on success
};

// ".csv" is appended only when the path has no "." anywhere; an empty base name is refused
// with "请检查文件名是否正确！" and an emptied path box (the directory is kept).
ChosenSavePath ApplyChosenSavePath(std::string_view chosenPath);

} // namespace settings
