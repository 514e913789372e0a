/*
 * Loads section NETWORK, starting from the struct's defaults and replacing each one only with a
 * usable value.
 */
#include "settings/NetworkSettings.h"

#include "settings/IniFile.h"
#include "text/Gbk.h"

#include <charconv>

namespace settings {

using namespace text::literals;

NetworkSettings LoadNetworkSettings(const std::string& iniPath) {
    NetworkSettings s;
    const std::string atOnce = IniFile::Read(iniPath, "NETWORK", "pictures_at_once");
    int number = 0;
    // The whole value must parse as digits within 1 to 8, so "0", "9", "+4" or "4x" keep 4.
    auto [end, error] = std::from_chars(atOnce.data(), atOnce.data() + atOnce.size(), number);
    if (error == std::errc() && end == atOnce.data() + atOnce.size() && number >= 1 && number <= 8)
        s.picturesAtOnce = number;
    s.keepAlive = IniFile::Read(iniPath, "NETWORK", "keep_alive") != "假"_gbk;
    // Converted from GBK to UTF-8 for use as a native path; empty stays empty.
    s.caFile = text::GbkToUtf8(IniFile::Read(iniPath, "NETWORK", "ca_file"));
    return s;
}

} // namespace settings
