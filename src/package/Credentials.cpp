/*
 * Loads Open API credentials from a preset XML document at a configured address and turns each
 * stored key and secret back into usable form. LoadPreset builds the address, fetches the bytes,
 * hands them to ParseEntries, and records exactly one problem when no credential results.
 * PresetProblemText turns that problem into a GBK sentence for the user. ParsePresetDocument and
 * LoadCredentials are thin wrappers that fold every failure into an empty list.
 */
#include "package/Credentials.h"

#include "net/Fetch.h"
#include "text/Gbk.h"

#include <pugixml.hpp>

#include <algorithm>
#include <optional>

namespace package {
namespace {

// The last `lastCount` characters of `stored` followed by its first `firstCount`. The texts are
// plain ASCII, so a character is a byte.
std::string LastThenFirst(std::string_view stored, int lastCount, int firstCount) {
    // Clamping keeps both substr calls in range: a count of zero or less takes nothing, and a
    // count past the end takes the whole text.
    const auto clamp = [&](int count) {
        return count <= 0 ? std::size_t{0}
                          : std::min(static_cast<std::size_t>(count), stored.size());
    };
    const std::size_t last = clamp(lastCount);
    const std::size_t first = clamp(firstCount);
    // last is never larger than the size, so the subtraction cannot wrap; for "abcdefgh" with last
    // 6 and first 2, this gives "cdefgh" and then "ab".
    std::string restored(stored.substr(stored.size() - last));
    restored.append(stored.substr(0, first));
    return restored;
}

// The entries of a parsed document; nothing when the bytes are not a well-formed document.
std::optional<ApiCredentialList> ParseEntries(std::string_view bytes, int rotationOffset,
                                              int keyLength, int secretLength) {
    pugi::xml_document document;
    // A parse failure returns nothing rather than an empty list, so LoadPreset can tell a
    // malformed document from one without entries.
    if (!document.load_buffer(bytes.data(), bytes.size()))
        return std::nullopt;
    ApiCredentialList credentials;
    // "@1" is the document element; "@1/@N" its N-th child element, whatever its name.
    for (pugi::xml_node entry : document.document_element().children()) {
        // Only element children count; text or comment nodes between entries are skipped.
        if (entry.type() != pugi::node_element)
            continue;
        // pugixml gives "" for a missing attribute, so such an entry still adds a credential built
        // from empty texts.
        const std::string key = text::Utf8ToGbk(entry.attribute("appkey").value());
        const std::string secret = text::Utf8ToGbk(entry.attribute("appsecret").value());
        credentials.push_back({RestoreKey(key, rotationOffset, keyLength),
                               RestoreSecret(secret, rotationOffset, secretLength)});
    }
    return credentials;
}

} // namespace

std::string RestoreKey(std::string_view stored, int rotationOffset, int keyLength) {
    // For example, offset 3 and key length 8 take the last 6 characters, then the first 2.
    return LastThenFirst(stored, keyLength - (rotationOffset - 1), rotationOffset - 1);
}

std::string RestoreSecret(std::string_view stored, int rotationOffset, int secretLength) {
    // The secret uses the full offset: offset 3 and length 10 take the last 7 characters, then the
    // first 3.
    return LastThenFirst(stored, secretLength - rotationOffset, rotationOffset);
}

ApiCredentialList ParsePresetDocument(std::string_view bytes, int rotationOffset, int keyLength,
                                      int secretLength) {
    return ParseEntries(bytes, rotationOffset, keyLength, secretLength)
        .value_or(ApiCredentialList{});
}

PresetLoad LoadPreset(const settings::ServerSettings& server) {
    PresetLoad load;
    if (server.preset.empty()) {
        load.problem = PresetProblem::NotConfigured;
        return load;
    }
    load.address = server.preset + "/logo.xml";
    const std::string bytes = net::XmlHttpFetch(load.address);
    // An empty body cannot be told apart from an unreachable address or a missing file, so all
    // three become NoAnswer.
    if (bytes.empty()) {
        load.problem = PresetProblem::NoAnswer;
        return load;
    }
    std::optional<ApiCredentialList> entries =
        ParseEntries(bytes, server.rotationOffset, server.keyLength, server.secretLength);
    // The checks run in order: malformed first, then empty; credentials are filled only when at
    // least one entry exists.
    if (!entries)
        load.problem = PresetProblem::NotADocument;
    else if (entries->empty())
        load.problem = PresetProblem::NoEntry;
    else
        load.credentials = std::move(*entries);
    return load;
}

ApiCredentialList LoadCredentials(const settings::ServerSettings& server) {
    // The problem and the address are dropped, so callers see only whether the list is empty.
    return LoadPreset(server).credentials;
}

std::string PresetProblemText(const PresetLoad& load) {
    using namespace text::literals;
    // Addresses are native texts (UTF-8); the sentence is GBK.
    const std::string address = text::Utf8ToGbk(load.address);
    switch (load.problem) {
    case PresetProblem::None:
        return {};
    case PresetProblem::NotConfigured:
        return "还没有设置开放平台应用的密钥（设置文件中没有预定信息的地址）。"_gbk;
    case PresetProblem::NoAnswer:
        return "读不到预定信息 "_gbk + address + "：地址连不上，或文件不存在、是空的。"_gbk;
    case PresetProblem::NotADocument:
        return "预定信息 "_gbk + address + " 不是有效的 XML 文档。"_gbk;
    case PresetProblem::NoEntry:
        return "预定信息 "_gbk + address + " 中没有任何密钥。"_gbk;
    }
    // Reached only by a value outside the enumerators.
    return {};
}

const std::string& PresetLoadFailedMessage() {
    using namespace text::literals;
    // Built once on the first call, so the returned reference stays valid.
    static const std::string message = "预定信息 加载失败，请重新启动--"_gbk;
    return message;
}

} // namespace package
