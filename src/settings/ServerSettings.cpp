/*
 * Loads section SERVER into ServerSettings over its defaults, accepting each key only when its
 * text is usable, and writes back either the four preset keys together or product_api alone.
 */
#include "settings/ServerSettings.h"

#include "settings/IniFile.h"
#include "text/TextOps.h"

#include <charconv>
#include <string>

namespace settings {
namespace {

// An empty value keeps the default, so a host cannot be set to empty text here.
void ReadText(const std::string& iniPath, const char* key, std::string& target) {
    std::string value = IniFile::Read(iniPath, "SERVER", key);
    if (!value.empty())
        target = value;
}

// A positive whole number; anything else keeps the default.
void ReadPositive(const std::string& iniPath, const char* key, int& target) {
    // "0", "-3" and "7x" all keep the default.
    std::string value = IniFile::Read(iniPath, "SERVER", key);
    int number = 0;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error == std::errc() && end == value.data() + value.size() && number > 0)
        target = number;
}

} // namespace

ServerSettings LoadServerSettings(const std::string& iniPath) {
    ServerSettings s;
    ReadText(iniPath, "preset", s.preset);
    ReadPositive(iniPath, "rotation_offset", s.rotationOffset);
    ReadPositive(iniPath, "key_length", s.keyLength);
    ReadPositive(iniPath, "secret_length", s.secretLength);
    ReadText(iniPath, "gateway", s.gateway);
    ReadText(iniPath, "auth_host", s.authHost);
    const std::string productApi = IniFile::Read(iniPath, "SERVER", "product_api");
    // The match is exact and case-sensitive; any other text keeps "offer.get".
    for (const char* known :
         {"offer.get", "product.get", "cross.productInfo", "cpsMedia.productInfo"})
        if (productApi == known)
            s.productApi = productApi;
    ReadText(iniPath, "detail_host", s.detailHost);
    ReadText(iniPath, "tmall_detail_host", s.tmallDetailHost);
    ReadText(iniPath, "taobao_item_host", s.taobaoItemHost);
    ReadText(iniPath, "security_host", s.securityHost);
    ReadText(iniPath, "login_host", s.loginHost);
    ReadText(iniPath, "news_page", s.newsPage);
    ReadText(iniPath, "help_page", s.helpPage);
    return s;
}

bool SavePresetSettings(const std::string& iniPath, const ServerSettings& server) {
    // One WriteKeys call, so the four keys reach the file together or not at all.
    return IniFile::WriteKeys(iniPath, "SERVER",
                              {{"preset", server.preset},
                               {"rotation_offset", std::to_string(server.rotationOffset)},
                               {"key_length", std::to_string(server.keyLength)},
                               {"secret_length", std::to_string(server.secretLength)}});
}

bool SaveProductApi(const std::string& iniPath, const std::string& productApi) {
    // A single write; the other SERVER keys stay as they are.
    return IniFile::Write(iniPath, "SERVER", "product_api", productApi);
}

} // namespace settings
