/*
 * Small helpers for GBK paths. Each file system call converts the path from GBK to UTF-8 and then
 * to a native path. Errors are caught in a std::error_code, so callers get a plain result instead
 * of an exception.
 */
#include "package/LocalFiles.h"

#include "app/FileWrite.h"
#include "platform/Utf8Path.h"
#include "text/Gbk.h"

using namespace text::literals;

#include <filesystem>
#include <system_error>

namespace package {
namespace {

std::filesystem::path NativePath(std::string_view path) {
    return platform::PathOfUtf8(text::GbkToUtf8(path));
}

} // namespace

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string joined(folder);
    if (!joined.empty() && joined.back() != '/')
        joined += '/';
    joined += name;
    return joined;
}

std::string FileAddress(std::string_view absolutePath) {
    std::string address = "file://";
    if (absolutePath.empty() || absolutePath.front() != '/')
        address += '/';
    address += absolutePath;
    return address;
}

std::string AbsolutePath(std::string_view path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(NativePath(path), error);
    // If the path cannot be made absolute, it is returned unchanged.
    if (error)
        return std::string(path);
    return text::Utf8ToGbk(platform::Utf8OfPath(absolute));
}

std::string PackageFolderProblem(std::string_view packagePath) {
    // Only "/" is searched for. The folder taken keeps its trailing slash, e.g. "out/a.zip" checks
    // "out/".
    const std::size_t slash = packagePath.rfind('/');
    if (slash == std::string_view::npos)
        return {}; // the current folder
    const std::string_view folder = packagePath.substr(0, slash + 1);
    std::error_code error;
    // An error from is_directory counts as a missing folder and yields the message.
    if (std::filesystem::is_directory(NativePath(folder), error))
        return {};
    return "保存数据包的文件夹不存在："_gbk + std::string(folder) +
           "，请先建立该文件夹或重新选择保存路径！"_gbk;
}

void CreateFolder(std::string_view path) {
    std::error_code ignored;
    std::filesystem::create_directory(NativePath(path), ignored);
}

void RemoveFile(std::string_view path) {
    std::error_code ignored;
    std::filesystem::remove(NativePath(path), ignored);
}

bool WriteWholeFile(std::string_view path, std::string_view bytes) {
    return app::WriteFileAtomically(text::GbkToUtf8(path), bytes);
}

} // namespace package
