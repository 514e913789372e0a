/*
 * Splits a package path into directory and base name, and checks a path chosen in the file dialog.
 */
#include "settings/SavePath.h"

#include "text/Gbk.h"

namespace settings {

using namespace text::literals;

SavePathParts DeriveSavePathParts(std::string_view path) {
    SavePathParts parts;
    // Only '/' separates; a path without one is all file part with an empty directory.
    std::size_t slash = path.rfind('/');
    std::string_view file = path;
    if (slash != std::string_view::npos) {
        parts.saveDirectory = std::string(path.substr(0, slash + 1));
        file = path.substr(slash + 1);
    }
    // The first dot counts: "a.b.csv" gives base "a".
    std::size_t dot = file.find('.');
    if (dot != std::string_view::npos)
        parts.packageBaseName = std::string(file.substr(0, dot));
    return parts;
}

ChosenSavePath ApplyChosenSavePath(std::string_view chosenPath) {
    ChosenSavePath result;
    result.pathText = std::string(chosenPath);
    // A dot anywhere counts, even in the directory, so "/d.x/pkg" gains no ".csv", has no dot in
    // its file part and is refused below.
    if (result.pathText.find('.') == std::string::npos)
        result.pathText += ".csv";
    result.parts = DeriveSavePathParts(result.pathText);
    if (result.parts.packageBaseName.empty()) {
        result.message = "请检查文件名是否正确！"_gbk;
        result.pathText.clear();
    }
    return result;
}

} // namespace settings
