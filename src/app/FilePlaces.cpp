/*
 * Decides where the program keeps its files and checks that it may write them there.
 * CurrentFilePlaces collects the program folder, whether that folder counts as portable, and the
 * user's folders, then hands them to DecideFilePlaces, which only joins strings and touches no
 * disk. FilePlacesProblem then checks each folder the places need. A folder may not exist yet, so
 * it asks about the nearest ancestor that does. CreateFolders makes a folder chain once it is
 * needed.
 */
#include "app/FilePlaces.h"

#include "app/ProgramPaths.h"
#include "platform/Folders.h"
#include "platform/Utf8Path.h"
#include "text/Gbk.h"

#include <filesystem>
#include <system_error>

namespace app {
namespace {

// The folder itself when it exists, else its nearest parent that does: the folder a new file
// there would be created in.
std::string NearestExistingFolder(const std::string& folder) {
    std::filesystem::path path = platform::PathOfUtf8(folder);
    std::error_code error;
    // The loop stops at the root, whose parent is itself. A relative path of which nothing exists
    // ends empty. An error from exists counts as not existing.
    while (!path.empty() && !std::filesystem::exists(path, error)) {
        if (path == path.parent_path())
            break;
        path = path.parent_path();
    }
    return platform::Utf8OfPath(path);
}

std::string ParentFolder(const std::string& file) {
    return platform::Utf8OfPath(platform::PathOfUtf8(file).parent_path());
}

} // namespace

UserFolders CurrentUserFolders() {
    return platform::CurrentUserFolders();
}

bool IsPortableDirectory(const std::string& directory) {
    return !platform::IsSystemProgramFolder(directory) && platform::MayWriteFolder(directory);
}

FilePlaces DecideFilePlaces(const std::string& programDirectory, bool portable,
                            const UserFolders& user) {
    FilePlaces places;
    places.portable = portable;
    places.programDirectory = programDirectory;
    // The cookie path depends only on the data home, not on portability, so a portable program
    // without a data home gets an empty cookie path.
    places.cookieFilePath =
        user.dataHome.empty() ? std::string() : user.dataHome + "/tallowmere/cookies.txt";
    if (portable) {
        places.optionsPath = OptionsPath(programDirectory);
        places.dataDirectory = programDirectory + "/data";
        places.excelExportPath = programDirectory + "/temp.xls";
        places.packageDirectory = programDirectory;
        return places;
    }
    // Each installed place needs its own folder. The package folder may fall back from documents
    // to home, so only both missing counts as unknown. On this path every path but the program
    // folder and the cookie file stays empty.
    if (user.configHome.empty() || user.dataHome.empty() || user.cacheHome.empty() ||
        (user.documents.empty() && user.home.empty())) {
        places.homeKnown = false;
        return places;
    }
    places.optionsPath = user.configHome + "/tallowmere/options.ini";
    places.dataDirectory = user.dataHome + "/tallowmere";
    places.excelExportPath = user.cacheHome + "/tallowmere/temp.xls";
    places.packageDirectory = (user.documents.empty() ? user.home : user.documents) + "/Tallowmere";
    return places;
}

FilePlaces CurrentFilePlaces() {
    const std::string directory = ProgramDirectory();
    return DecideFilePlaces(directory, IsPortableDirectory(directory), CurrentUserFolders());
}

std::string FilePlacesProblem(const FilePlaces& places) {
    using namespace text::literals;
    if (places.portable)
        return {};
    if (!places.homeKnown)
        return "找不到当前用户的主文件夹（HOME 未设置），程序的设置和文件无法保存。"_gbk;
    // The options and export entries are files, so their folders are checked, while the data and
    // package entries are folders themselves. The first unwritable one ends the loop, so the
    // message names a single folder.
    for (const std::string& folder :
         {ParentFolder(places.optionsPath), places.dataDirectory,
          ParentFolder(places.excelExportPath), places.packageDirectory}) {
        // The folder itself, or the nearest of its parents that exists, where it would be made.
        if (!platform::MayWriteFolder(NearestExistingFolder(folder)))
            return "无法写入文件夹："_gbk + text::Utf8ToGbk(folder) +
                   "\r\n程序的设置和文件无法保存到该处。"_gbk;
    }
    return {};
}

bool CreateFolders(const std::string& folder) {
    if (folder.empty())
        return false;
    const std::filesystem::path path = platform::PathOfUtf8(folder);
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return true;
    // Parents are made first, by recursion. The parent_path() != path test stops it at the root,
    // so "/" is never passed to CreatePrivateFolder.
    if (path.has_parent_path() && path.parent_path() != path &&
        !CreateFolders(path.parent_path().string()))
        return false;
    return platform::CreatePrivateFolder(folder);
}

} // namespace app
