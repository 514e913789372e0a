#pragma once
// Hosts and service addresses of the marketplace, from section SERVER of the options file.
// Every key is optional; a missing or invalid value takes the default.

#include <string>

namespace settings {

struct ServerSettings {
    std::string preset;     // base address of the preset service (http:// or file://)
    int rotationOffset = 3; // rotation of the stored credential texts
    int keyLength = 7;      // fixed length of an app key
    int secretLength = 12;  // fixed length of an app secret
    std::string gateway = "gw.open.1688.com"; // Open API gateway host, may carry :port
    // The operation that fetches a product: "offer.get" (the legacy XML one), "product.get",
    // "cross.productInfo" or "cpsMedia.productInfo". Any other value reads as "offer.get".
    std::string productApi = "offer.get";
    // Where a member authorises an app (its login page); may name a scheme like the gateway.
    std::string authHost = "auth.1688.com";
    std::string detailHost = "detail.1688.com";
    std::string tmallDetailHost = "detail.tmall.com";
    std::string taobaoItemHost = "item.taobao.com";
    std::string securityHost = "sec.1688.com";
    std::string loginHost = "login.1688.com";
    std::string newsPage; // empty: the program's own start page
    std::string helpPage; // empty: the program's own user guide
};

ServerSettings LoadServerSettings(const std::string& iniPath);

// Writes the preset address and its restore settings (rotation_offset, key_length,
// secret_length) of `server` in one write of the options file; the other keys stay as they are.
// False when the file could not be written.
bool SavePresetSettings(const std::string& iniPath, const ServerSettings& server);

// Writes SERVER/product_api alone; false when the file could not be written.
bool SaveProductApi(const std::string& iniPath, const std::string& productApi);

} // namespace settings
