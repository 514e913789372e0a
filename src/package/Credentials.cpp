#include "package/Credentials.h"

#include "net/Fetch.h"
#include "text/Gbk.h"

#include <pugixml.hpp>

#include <algorithm>

namespace package {
namespace {

// The last `lastCount` characters of `stored` followed by its first `firstCount`. The texts are
// plain ASCII, so a character is a byte.
std::string LastThenFirst(std::string_view stored, int lastCount, int firstCount) {
    const auto clamp = [&](int count) {
        return count <= 0 ? std::size_t{0}
                          : std::min(static_cast<std::size_t>(count), stored.size());
    };
    const std::size_t last = clamp(lastCount);
    const std::size_t first = clamp(firstCount);
    std::string restored(stored.substr(stored.size() - last));
    restored.append(stored.substr(0, first));
    return restored;
}

} // namespace

std::string RestoreKey(std::string_view stored, int rotationOffset, int keyLength) {
    return LastThenFirst(stored, keyLength - (rotationOffset - 1), rotationOffset - 1);
}

std::string RestoreSecret(std::string_view stored, int rotationOffset, int secretLength) {
    return LastThenFirst(stored, secretLength - rotationOffset, rotationOffset);
}

ApiCredentialList ParsePresetDocument(std::string_view bytes, int rotationOffset, int keyLength,
                                      int secretLength) {
    ApiCredentialList credentials;
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(bytes.data(), bytes.size());
    if (!parsed)
        return credentials;
    // "@1" is the document element; "@1/@N" its N-th child element, whatever its name.
    for (pugi::xml_node entry : document.document_element().children()) {
        if (entry.type() != pugi::node_element)
            continue;
        const std::string key = text::Utf8ToGbk(entry.attribute("appkey").value());
        const std::string secret = text::Utf8ToGbk(entry.attribute("appsecret").value());
        credentials.push_back({RestoreKey(key, rotationOffset, keyLength),
                               RestoreSecret(secret, rotationOffset, secretLength)});
    }
    return credentials;
}

ApiCredentialList LoadCredentials(const settings::ServerSettings& server) {
    if (server.preset.empty())
        return {};
    const std::string bytes = net::XmlHttpFetch(server.preset + "/logo.xml");
    return ParsePresetDocument(bytes, server.rotationOffset, server.keyLength, server.secretLength);
}

const std::string& PresetLoadFailedMessage() {
    using namespace text::literals;
    static const std::string message = "预定信息 加载失败，请重新启动--"_gbk;
    return message;
}

} // namespace package
