/*
 * Reads and rewrites single keys of INI text by plain string scanning. SplitLines cuts the text
 * into lines with their byte offsets, SectionName and KeyValue classify each line, and
 * ReadFromText and WriteToText walk those lines, tracking whether they are inside the wanted
 * section. WriteToText edits a copy of the original text at those offsets, so every untouched line
 * keeps its bytes and line end. The file functions read the whole file in binary and pass the text
 * to these. WriteKeys applies each key in turn under a lock file and stores the result in one
 * atomic write.
 */
#include "settings/IniFile.h"

#include "app/FileLock.h"
#include "app/FileWrite.h"
#include "platform/Utf8Path.h"

#include "text/Gbk.h"
#include "text/TextOps.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <vector>

namespace settings {
namespace {

// The offsets index the text given to SplitLines, so WriteToText can replace or insert at exact
// bytes of its copy; the views are valid only while that text lives.
struct Line {
    std::string_view content; // without its line end
    std::size_t begin = 0;    // offset of the line in the text
    std::size_t end = 0;      // offset just after its line end
};

// A line ends at '\n', and a '\r' just before it is left out of the content but counted in end.
// For example, "a\r\nb" gives {"a",0,3} and {"b",3,4}. Empty text gives no lines, and a final "\n"
// adds no empty line.
std::vector<Line> SplitLines(std::string_view text) {
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t lf = text.find('\n', pos);
        std::size_t next = lf == std::string_view::npos ? text.size() : lf + 1;
        std::size_t contentEnd = lf == std::string_view::npos ? text.size() : lf;
        // The guard keeps the check inside this line; for a bare "\n" at offset 0 it would
        // otherwise read before the text.
        if (contentEnd > pos && text[contentEnd - 1] == '\r')
            --contentEnd;
        lines.push_back({text.substr(pos, contentEnd - pos), pos, next});
        pos = next;
    }
    return lines;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && text::ToLowerAscii(a) == text::ToLowerAscii(b);
}

// The name of a "[section]" line, or nullopt-like false when the line is no section header.
bool SectionName(std::string_view line, std::string& name) {
    // A trimmed line starting with '[' and holding a ']' is a header; its name is the trimmed text
    // between them, and anything after ']' is ignored, so "  [ NET ] ;x" names "NET". A '[' line
    // with no ']' is then looked at as a key line.
    std::string trimmed = text::TrimWhiteSpace(line);
    if (trimmed.empty() || trimmed.front() != '[')
        return false;
    std::size_t close = trimmed.find(']');
    if (close == std::string::npos)
        return false;
    name = text::TrimWhiteSpace(std::string_view(trimmed).substr(1, close - 1));
    return true;
}

// Splits a "key=value" line; false for lines without "=" or comment lines.
bool KeyValue(std::string_view line, std::string& key, std::string& value) {
    // The comment test uses the trimmed line, while '=' is searched in the raw line. Only the
    // first '=' splits, so "a=b=c" gives key "a" and value "b=c"; "=x" gives an empty key.
    std::string trimmed = text::TrimWhiteSpace(line);
    if (trimmed.empty() || trimmed.front() == ';')
        return false;
    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return false;
    key = text::TrimWhiteSpace(line.substr(0, equals));
    value = text::TrimWhiteSpace(line.substr(equals + 1));
    return true;
}

std::string Unquote(std::string value) {
    // Only one pair is taken off, and only when both ends hold the same quote, so "'x\"" stays as
    // it is and a lone quote stays too.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// Cuts a value to the read limit without splitting a double-byte character.
std::string LimitValue(std::string value) {
    if (value.size() <= IniFile::kMaxValueBytes)
        return value;
    // Steps whole GBK characters, so the cut falls between two of them. A double-byte character
    // starting at byte 10239 would pass the limit, so the value ends at 10239 bytes.
    std::size_t end = 0;
    while (end < value.size()) {
        std::size_t length = text::GbkCharLength(value, end);
        if (end + length > IniFile::kMaxValueBytes)
            break;
        end += length;
    }
    value.resize(end);
    return value;
}

std::string LineEnd(std::string_view text) {
    // New lines follow the file: "\r\n" when any "\r\n" is present or the text is empty, otherwise
    // "\n".
    return text.empty() || text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
}

} // namespace

std::string IniFile::ReadFromText(std::string_view iniText, std::string_view section,
                                  std::string_view key) {
    bool inSection = false;
    std::string name, lineKey, value;
    // inSection is set again at every header, so a section appearing twice is searched in both
    // places, and the first matching key in file order wins; keys before any header are never
    // matched.
    for (const Line& line : SplitLines(iniText)) {
        if (SectionName(line.content, name)) {
            inSection = EqualNoCase(name, section);
            continue;
        }
        if (inSection && KeyValue(line.content, lineKey, value) && EqualNoCase(lineKey, key))
            return LimitValue(Unquote(value));
    }
    return {};
}

std::string IniFile::WriteToText(std::string_view iniText, std::string_view section,
                                 std::string_view key, std::string_view value) {
    const std::string newline = LineEnd(iniText);
    // The value is written as given, without quotes, and a replaced line takes the caller's
    // spelling of the key.
    const std::string keyLine = std::string(key) + "=" + std::string(value);
    std::string result(iniText);

    bool inSection = false;
    bool sectionFound = false;
    // Inserting after the last key line keeps trailing blank or comment lines after the new key:
    // "[A]\nx=1\n\n[B]" with y=2 becomes "[A]\nx=1\ny=2\n\n[B]".
    std::size_t insertAt = 0; // after the last key line (or the header) of the section
    std::string name, lineKey, lineValue;
    for (const Line& line : SplitLines(iniText)) {
        if (SectionName(line.content, name)) {
            // Only the first occurrence of the section is searched and extended.
            if (inSection)
                break; // the section ended without the key
            inSection = EqualNoCase(name, section);
            if (inSection) {
                sectionFound = true;
                insertAt = line.end;
            }
            continue;
        }
        if (!inSection)
            continue;
        if (KeyValue(line.content, lineKey, lineValue)) {
            if (EqualNoCase(lineKey, key)) {
                std::size_t contentEnd = line.begin + line.content.size();
                // Only the content is replaced, so the line keeps its own line end.
                result.replace(line.begin, contentEnd - line.begin, keyLine);
                return result;
            }
            insertAt = line.end;
        }
    }

    if (sectionFound) {
        std::string insertion = keyLine + newline;
        // The section's last line may have no line end (the end of the file).
        if (insertAt > 0 && iniText[insertAt - 1] != '\n')
            insertion = newline + insertion;
        result.insert(insertAt, insertion);
        return result;
    }
    // With the section missing, the last line is finished first and the section is appended at the
    // end; empty text becomes "[S]\r\nkey=value\r\n".
    if (!result.empty() && result.back() != '\n')
        result += newline;
    result += "[" + std::string(section) + "]" + newline + keyLine + newline;
    return result;
}

std::string IniFile::Read(const std::string& path, std::string_view section, std::string_view key) {
    // An unopenable or missing file reads the same as a missing key: empty text.
    std::ifstream file(platform::PathOfUtf8(path), std::ios::binary);
    if (!file)
        return {};
    std::ostringstream content;
    content << file.rdbuf();
    return ReadFromText(content.str(), section, key);
}

bool IniFile::Write(const std::string& path, std::string_view section, std::string_view key,
                    std::string_view value) {
    return WriteKeys(path, section, {{std::string(key), std::string(value)}});
}

bool IniFile::WriteKeys(const std::string& path, std::string_view section,
                        const std::vector<std::pair<std::string, std::string>>& keys) {
    // Read, changed and written under the file's lock: a window and a command line that write
    // at the same moment take turns, and neither loses the other's keys.
    const app::FileLock lock(path + ".lock", std::chrono::seconds(5));
    // A missing file leaves the text empty, so the keys build a new file holding just this
    // section.
    std::string text;
    {
        std::ifstream file(platform::PathOfUtf8(path), std::ios::binary);
        if (file) {
            std::ostringstream content;
            content << file.rdbuf();
            text = content.str();
        }
    }
    // Keys apply in order; a key given twice ends with its later value, since the second pass
    // finds the line the first one wrote.
    for (const auto& [key, value] : keys)
        text = WriteToText(text, section, key, value);
    return app::WriteFileAtomically(path, text);
}

} // namespace settings
