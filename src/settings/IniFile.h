#pragma once
// Profile strings in an INI file, with the semantics the options file has always had:
// a missing file, section or key reads as empty text; section and key names compare without
// regard to ASCII case; a value is trimmed and loses one pair of surrounding quotes; values are
// read up to kMaxValueBytes. Writing one key changes that key's line only (adding the section
// or the key when missing) and keeps every other line, its order and its bytes.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace settings {

class IniFile {
public:
    static constexpr std::size_t kMaxValueBytes = 10240;

    // Reads a value from the INI text (not a file).
    static std::string ReadFromText(std::string_view iniText, std::string_view section,
                                    std::string_view key);
    // Returns the INI text with one key set.
    static std::string WriteToText(std::string_view iniText, std::string_view section,
                                   std::string_view key, std::string_view value);

    static std::string Read(const std::string& path, std::string_view section,
                            std::string_view key);
    // Writes through a temporary file and a rename, so a failed write never leaves a torn
    // file. Returns false when the file could not be written.
    static bool Write(const std::string& path, std::string_view section, std::string_view key,
                      std::string_view value);
    // Several keys of one section in one write: the file holds all of them or none.
    static bool WriteKeys(const std::string& path, std::string_view section,
                          const std::vector<std::pair<std::string, std::string>>& keys);
};

} // namespace settings
