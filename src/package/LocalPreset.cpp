/*
 * Manages this machine's own API keys in a "preset/logo.xml" document beside the options file, and
 * points the options file's SERVER settings at it. Saving checks every key, writes the document
 * atomically with owner-only access, then updates the options file, and puts the old document back
 * if that last step fails. AddAppKey and RemoveAppKey hold a file lock across the steps refuse,
 * read, check and save. They refuse when a preset from elsewhere supplies the keys.
 * LoadPresetWithOwnKeys merges the local keys into such a preset's list.
 */
#include "package/LocalPreset.h"

#include "app/FileLock.h"
#include "platform/Utf8Path.h"

#include "app/FileWrite.h"
#include "app/OwnerOnlyFolder.h"
#include "package/Credentials.h"
#include "text/Gbk.h"
#include "text/TextOps.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <utility>

namespace package {

using namespace text::literals;

namespace {

// Spaces, tabs, line ends and full-width spaces at both ends, in any mix.
std::string TrimAround(std::string_view text) {
    // Repeats both trims until a pass changes nothing, so a mix such as a full-width space, a tab
    // and a space is removed whatever its order.
    std::string trimmed(text);
    for (;;) {
        std::string next = text::TrimSpaces(text::TrimWhiteSpace(trimmed));
        if (next == trimmed)
            return trimmed;
        trimmed = std::move(next);
    }
}

bool PrintableAscii(std::string_view text) {
    // Only bytes 0x20 to 0x7E pass. Every byte of a GBK or UTF-8 multibyte character falls outside
    // that range, whether char is signed or not.
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

// Checks one trimmed text; the refusal message, or nothing when it may be used.
std::optional<std::string> TextProblem(const std::string& text, const std::string& name) {
    // The checks run in order (empty, not printable, too long) and the first failing one is
    // reported. Length is counted in bytes, which equals characters here since only ASCII passes.
    if (text.empty())
        return name + " 不能为空。"_gbk;
    if (!PrintableAscii(text))
        return name +
               " 只能含英文字母、数字和英文标点，不能有汉字、全角字符或控制字符，请检查后重新输入。"_gbk;
    if (text.size() > kMaxCredentialLength)
        return name + " 超过 "_gbk + std::to_string(kMaxCredentialLength) +
               " 个字符，请检查是否多粘贴了内容。"_gbk;
    return std::nullopt;
}

std::string Gbk(const std::string& nativePath) {
    return text::Utf8ToGbk(nativePath);
}

// The document's bytes; nothing when it does not exist. `error` is set when it exists but
// cannot be read.
std::optional<std::string> ReadDocumentBytes(const std::string& path, bool& error) {
    // An error while testing existence counts as absent. Only a file that exists but will not open
    // sets `error`.
    error = false;
    std::error_code ignored;
    if (!std::filesystem::exists(platform::PathOfUtf8(path), ignored))
        return std::nullopt;
    std::ifstream file(platform::PathOfUtf8(path), std::ios::binary);
    if (!file) {
        error = true;
        return std::nullopt;
    }
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

PresetEdit Failure(PresetEditStatus status, std::string message) {
    PresetEdit edit;
    edit.status = status;
    edit.message = std::move(message);
    return edit;
}

// Keys come from a preset service or a document elsewhere: this machine's keys are not used, so
// changing them would change nothing, and taking the preset over would drop the service.
std::optional<PresetEdit> RefuseOtherPreset(const std::string& optionsPath) {
    // Only PresetKind::Other is refused; None and Local let the change go on.
    const settings::ServerSettings server = settings::LoadServerSettings(optionsPath);
    if (KindOfPreset(server, optionsPath) != PresetKind::Other)
        return std::nullopt;
    return Failure(
        PresetEditStatus::Unwritable,
        "密钥由预定信息 "_gbk + text::Utf8ToGbk(server.preset) +
            " 提供，本机不能修改：如要改用自己的密钥，请先清空设置文件中 SERVER 段的 preset。"_gbk);
}

} // namespace

std::string LocalPresetFolder(const std::string& optionsPath) {
    std::error_code ignored;
    const std::filesystem::path options =
        std::filesystem::absolute(platform::PathOfUtf8(optionsPath), ignored);
    // Example: options "/w/conf/../app/options.ini" give the folder "/w/app/preset". The error
    // from absolute is ignored.
    return platform::Utf8OfPath(options.lexically_normal().parent_path() / "preset");
}

std::string LocalPresetDocumentPath(const std::string& optionsPath) {
    return LocalPresetFolder(optionsPath) + "/logo.xml";
}

std::string LocalPresetAddress(const std::string& optionsPath) {
    // Percent-encoded, so that a folder named with "#", "?", "%" or a space is still the folder
    // the address names.
    static constexpr char kHex[] = "0123456789ABCDEF";
    const std::string folder = LocalPresetFolder(optionsPath);
    // A third "/" before a drive letter ("file:///D:/..."): the drive is no host.
    std::string address = folder.empty() || folder.front() != '/' ? "file:///" : "file://";
    for (const char c : folder) {
        const auto byte = static_cast<unsigned char>(c);
        // Control bytes, space, DEL and every non-ASCII byte are encoded one byte at a time, so a
        // UTF-8 folder name becomes a run of %XX; "/" and ":" stay as they are. For example, byte
        // 0xE4 gives "%E4" from its high nibble 0xE and low nibble 0x4.
        if (byte <= 0x20 || byte >= 0x7F || c == '%' || c == '#' || c == '?') {
            address += '%';
            address += kHex[byte >> 4];
            address += kHex[byte & 0x0F];
        } else {
            address += c;
        }
    }
    return address;
}

settings::ServerSettings WithLocalPreset(settings::ServerSettings server,
                                         const std::string& optionsPath) {
    // The address and the three restore settings are set together. They are the same constants
    // ReadLocalPreset passes to ParsePresetDocument.
    server.preset = LocalPresetAddress(optionsPath);
    server.rotationOffset = kLocalRotationOffset;
    server.keyLength = kLocalKeyLength;
    server.secretLength = kLocalSecretLength;
    return server;
}

PresetKind KindOfPreset(const settings::ServerSettings& server, const std::string& optionsPath) {
    if (server.preset.empty())
        return PresetKind::None;
    // Options files written before the address was encoded name the folder as it is.
    const bool local = server.preset == LocalPresetAddress(optionsPath) ||
                       server.preset == "file://" + LocalPresetFolder(optionsPath);
    return local ? PresetKind::Local : PresetKind::Other;
}

std::string LocalPresetBytes(const ApiCredentialList& credentials) {
    // Every key and secret is escaped for markup. An empty list writes a presets element with no
    // app.
    std::string bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<presets>\n";
    for (const ApiCredential& credential : credentials)
        bytes += "  <app appkey=\"" + text::EscapeMarkup(credential.appKey) + "\" appsecret=\"" +
                 text::EscapeMarkup(credential.appSecret) + "\"/>\n";
    return bytes + "</presets>\n";
}

EntryCheck CheckNewEntry(std::string_view appKey, std::string_view appSecret,
                         const ApiCredentialList& existing) {
    EntryCheck check;
    // Both texts are trimmed before checking. A note is added only when trimming changed a text
    // and something was left.
    check.credential = {TrimAround(appKey), TrimAround(appSecret)};
    if (check.credential.appKey.size() != appKey.size() && !check.credential.appKey.empty())
        check.notes.push_back("AppKey 前后的空格已去掉。"_gbk);
    if (check.credential.appSecret.size() != appSecret.size() &&
        !check.credential.appSecret.empty())
        check.notes.push_back("AppSecret 前后的空格已去掉。"_gbk);
    if (auto problem = TextProblem(check.credential.appKey, "AppKey")) {
        check.message = *problem;
        return check;
    }
    if (auto problem = TextProblem(check.credential.appSecret, "AppSecret")) {
        check.message = *problem;
        return check;
    }
    // Duplicates are matched by exact AppKey only, so the same key with another secret is refused
    // as well.
    for (const ApiCredential& present : existing) {
        if (present.appKey == check.credential.appKey) {
            check.message = "AppKey "_gbk + check.credential.appKey + " 已经在列表中了。"_gbk;
            return check;
        }
    }
    check.accepted = true;
    return check;
}

std::string TypedEntryProblem(std::string_view appKeyUtf8, std::string_view appSecretUtf8) {
    // Every character the code page cannot hold, and every byte that is no UTF-8, becomes one
    // "?" more than the text had.
    const auto unheld = [](std::string_view utf8) {
        const auto marks = [](std::string_view text) {
            return std::count(text.begin(), text.end(), '?');
        };
        return marks(text::Utf8ToGbk(utf8)) != marks(utf8);
    };
    // AppKey is checked before AppSecret, and only the first failing one is named.
    for (const auto& [typed, name] :
         {std::pair{appKeyUtf8, "AppKey"}, std::pair{appSecretUtf8, "AppSecret"}})
        if (unheld(typed))
            return std::string(name) +
                   " 里有无法保存的字符（表情符号、泰文等文字，或无效的字节），请只填写开放平台给出的英文字母和数字。"_gbk;
    return {};
}

PresetEdit ReadLocalPreset(const std::string& optionsPath) {
    const std::string path = LocalPresetDocumentPath(optionsPath);
    bool error = false;
    const std::optional<std::string> bytes = ReadDocumentBytes(path, error);
    // A missing document gives a default PresetEdit with no credentials, not a Failure. Only an
    // existing file that cannot be opened is Unreadable.
    const std::string unreadable = "本机的密钥文档 "_gbk + Gbk(path) + " 无法读取"_gbk;
    if (error)
        return Failure(PresetEditStatus::Unreadable, unreadable + "（没有读取权限）。"_gbk);
    PresetEdit edit;
    if (!bytes)
        return edit;
    pugi::xml_document document;
    // pugixml only checks that the bytes are XML; the keys themselves come from
    // ParsePresetDocument on the same raw bytes.
    if (!document.load_buffer(bytes->data(), bytes->size()))
        return Failure(PresetEditStatus::Unreadable,
                       unreadable +
                           "：它不是有效的 XML 文档（可能被手工改坏了），请修正或删除它。"_gbk);
    // The same reading as at start-up, with the restore settings of the local document.
    edit.credentials =
        ParsePresetDocument(*bytes, kLocalRotationOffset, kLocalKeyLength, kLocalSecretLength);
    return edit;
}

PresetEdit SaveLocalPreset(const std::string& optionsPath, const ApiCredentialList& credentials) {
    const std::string folder = LocalPresetFolder(optionsPath);
    const std::string path = LocalPresetDocumentPath(optionsPath);
    // Every credential is checked again, so a list built elsewhere cannot be saved with a bad key.
    // The message does not say which key failed.
    for (const ApiCredential& credential : credentials)
        if (TextProblem(credential.appKey, "AppKey") ||
            TextProblem(credential.appSecret, "AppSecret"))
            return Failure(PresetEditStatus::BadInput,
                           "有空白、含非英文字符或过长的密钥，不能保存。"_gbk);

    if (!app::MakeOwnerOnlyFolder(folder))
        return Failure(PresetEditStatus::Unwritable,
                       "无法建立文件夹 "_gbk + Gbk(folder) +
                           "，密钥没有保存：请检查该位置是否可写。"_gbk);
    bool error = false;
    // The old bytes are kept so the document can be restored if the options file cannot be
    // updated. When they cannot be read, `before` is empty and the rollback removes the new file
    // instead.
    const std::optional<std::string> before = ReadDocumentBytes(path, error);
    if (!app::WriteFileAtomically(path, LocalPresetBytes(credentials), app::FileAccess::OwnerOnly))
        return Failure(PresetEditStatus::Unwritable,
                       "无法写入 "_gbk + Gbk(path) + "，密钥没有保存：请检查该位置是否可写。"_gbk);

    const settings::ServerSettings current = settings::LoadServerSettings(optionsPath);
    const settings::ServerSettings wanted = WithLocalPreset(current, optionsPath);
    // A preset service stays: the keys are kept beside it.
    const bool pointed =
        KindOfPreset(current, optionsPath) == PresetKind::Other ||
        (current.preset == wanted.preset && current.rotationOffset == wanted.rotationOffset &&
         current.keyLength == wanted.keyLength && current.secretLength == wanted.secretLength);
    if (!pointed) {
        std::error_code ignored;
        // The options file's folder is created first so that SavePresetSettings can write even on
        // first use.
        std::filesystem::create_directories(platform::PathOfUtf8(optionsPath).parent_path(),
                                            ignored);
        if (!settings::SavePresetSettings(optionsPath, wanted)) {
            // The options file still points elsewhere: the document goes back to what it was.
            if (before)
                app::WriteFileAtomically(path, *before, app::FileAccess::OwnerOnly);
            else
                std::filesystem::remove(platform::PathOfUtf8(path), ignored);
            return Failure(PresetEditStatus::Unwritable,
                           "无法写入设置文件 "_gbk + Gbk(optionsPath) +
                               "，密钥没有保存：请检查该位置是否可写。"_gbk);
        }
    }
    // Success carries the saved list under the default status.
    PresetEdit edit;
    edit.credentials = credentials;
    return edit;
}

namespace {

// Every change reads, changes and writes the document under one lock beside it, so that two
// changes at the same moment (a window and a command line, two command lines) take turns and
// neither loses the other's key.
app::FileLock LockDocument(const std::string& optionsPath) {
    // The lock file is the preset folder's path with ".lock" added ("preset.lock" beside the
    // options file), so it can exist before the folder does; FileLock is given a five-second
    // timeout.
    std::error_code ignored;
    std::filesystem::create_directories(platform::PathOfUtf8(optionsPath).parent_path(), ignored);
    return app::FileLock(LocalPresetFolder(optionsPath) + ".lock", std::chrono::seconds(5));
}

} // namespace

PresetEdit AddAppKey(const std::string& optionsPath, std::string_view appKey,
                     std::string_view appSecret) {
    // The lock lives until return, so the refusal check, the read and the save all run under it
    // and no other change can land between read and save.
    const app::FileLock lock = LockDocument(optionsPath);
    if (auto refused = RefuseOtherPreset(optionsPath))
        return *refused;
    PresetEdit read = ReadLocalPreset(optionsPath);
    if (!read.done())
        return read;
    EntryCheck check = CheckNewEntry(appKey, appSecret, read.credentials);
    // A refusal still carries the trimming notes and the current list, so the caller can show
    // both.
    if (!check.accepted) {
        PresetEdit refused = Failure(PresetEditStatus::BadInput, check.message);
        refused.notes = std::move(check.notes);
        refused.credentials = std::move(read.credentials);
        return refused;
    }
    read.credentials.push_back(check.credential);
    // The trimming notes are attached whether the save succeeds or fails.
    PresetEdit saved = SaveLocalPreset(optionsPath, read.credentials);
    saved.notes = std::move(check.notes);
    return saved;
}

PresetEdit RemoveAppKey(const std::string& optionsPath, std::string_view appKey, bool keepOne) {
    const app::FileLock lock = LockDocument(optionsPath);
    if (auto refused = RefuseOtherPreset(optionsPath))
        return *refused;
    PresetEdit read = ReadLocalPreset(optionsPath);
    if (!read.done())
        return read;
    // The key is trimmed the same way as when adding, so "  K1 " finds "K1".
    const std::string key = TrimAround(appKey);
    auto found = std::find_if(read.credentials.begin(), read.credentials.end(),
                              [&](const ApiCredential& entry) { return entry.appKey == key; });
    if (found == read.credentials.end()) {
        PresetEdit refused =
            Failure(PresetEditStatus::BadInput, "本机的密钥文档中没有 AppKey "_gbk +
                                                    (PrintableAscii(key) ? key : "") + "。"_gbk);
        refused.credentials = std::move(read.credentials);
        return refused;
    }
    // With keepOne the last key cannot be removed. Without it the list may become empty, and a
    // document with no app is written.
    if (keepOne && read.credentials.size() == 1) {
        PresetEdit refused = Failure(
            PresetEditStatus::BadInput,
            "这是仅有的一组密钥，删除后程序就无法读取商品了：请先添加新的密钥，再删除它。"_gbk);
        refused.credentials = std::move(read.credentials);
        return refused;
    }
    read.credentials.erase(found);
    return SaveLocalPreset(optionsPath, read.credentials);
}

PresetLoad LoadPresetWithOwnKeys(const settings::ServerSettings& server,
                                 const std::string& optionsPath) {
    // LoadPreset runs first, and for None and Local presets its result is returned as it is.
    PresetLoad load = LoadPreset(server);
    if (KindOfPreset(server, optionsPath) != PresetKind::Other)
        return load;
    const PresetEdit own = ReadLocalPreset(optionsPath);
    // Own keys whose AppKey the preset already gives are skipped, so the preset's secret wins. The
    // rest are appended after the preset's keys in document order; an unreadable own document adds
    // nothing.
    for (const ApiCredential& credential : own.credentials) {
        const bool given = std::any_of(
            load.credentials.begin(), load.credentials.end(),
            [&](const ApiCredential& present) { return present.appKey == credential.appKey; });
        if (!given)
            load.credentials.push_back(credential);
    }
    return load;
}

bool PresetRetryMayHelp(const PresetLoad& load) {
    // A retry is worth it for any problem except None and NotConfigured.
    return load.problem != PresetProblem::None && load.problem != PresetProblem::NotConfigured;
}

std::string MaskSecret(std::string_view secret) {
    // Example: a 32-character secret shows "********" and its last two characters. Under 12
    // characters only the eight stars show, and their count never reveals the length.
    std::string masked(8, '*');
    if (secret.size() >= 12)
        masked += secret.substr(secret.size() - 2);
    return masked;
}

} // namespace package
