#include "app/FileWrite.h"

#include "platform/HeldFile.h"
#include "platform/Utf8Path.h"

#include <filesystem>
#include <string>

namespace app {
namespace {

constexpr std::string_view kTemporaryMark = ".tmp-";

// The name part of the temporary names: "." + the target's name + ".tmp-", the name cut so
// that the whole temporary name stays within the file system's limit.
std::string TemporaryNameStart(const std::string& name) {
    const std::size_t room =
        platform::kLongestFileName - 1 - kTemporaryMark.size() - platform::kUniqueNameLength;
    return "." + name.substr(0, room) + std::string(kTemporaryMark);
}

// Runs `fill` on a fresh, held temporary file of the target, then puts it in place of the
// target. The temporary file is made for the user alone and gets its final permissions once
// filled; its bytes reach the disk before it replaces the target, so the target is never
// replaced by an empty file.
bool ReplaceThrough(const std::string& path, FileAccess access,
                    const std::function<bool(platform::HeldFile& file)>& fill) {
    const std::filesystem::path target = platform::PathOfUtf8(path);
    const std::string name = platform::Utf8OfPath(target.filename());
    if (name.empty())
        return false;
    const std::string folder =
        target.has_parent_path() ? platform::Utf8OfPath(target.parent_path()) : ".";
    platform::RemoveUnheldFiles(folder, TemporaryNameStart(name));

    platform::HeldFile file(platform::Utf8OfPath(target.parent_path() /
                                                 platform::PathOfUtf8(TemporaryNameStart(name))));
    if (!file.valid())
        return false;
    const bool ok = fill(file) && file.replace(path, access == FileAccess::OwnerOnly);
    if (!ok)
        file.remove();
    // The hold goes with the file object, after the replacement: until then the file is ours.
    return ok;
}

} // namespace

std::string TemporaryFilePrefix(const std::string& path) {
    const std::filesystem::path target = platform::PathOfUtf8(path);
    return platform::Utf8OfPath(
        target.parent_path() /
        platform::PathOfUtf8(TemporaryNameStart(platform::Utf8OfPath(target.filename()))));
}

void RemoveLeftTemporaryFiles(const std::string& folder) {
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error)
        return;
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= platform::kUniqueNameLength || name.front() != '.')
            continue;
        const std::string start = name.substr(0, name.size() - platform::kUniqueNameLength);
        if (start.size() > kTemporaryMark.size() &&
            start.compare(start.size() - kTemporaryMark.size(), kTemporaryMark.size(),
                          kTemporaryMark) == 0)
            platform::RemoveUnheldFiles(folder, start); // held ones stay: a write is under way
    }
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, FileAccess access) {
    return ReplaceThrough(path, access,
                          [&](platform::HeldFile& file) { return file.write(bytes); });
}

bool ReplaceFileThroughTemporary(const std::string& path,
                                 const std::function<bool(const std::string& temporary)>& write,
                                 FileAccess access) {
    return ReplaceThrough(path, access,
                          [&](platform::HeldFile& file) { return write(file.path()); });
}

} // namespace app
