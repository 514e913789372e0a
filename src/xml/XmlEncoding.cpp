#include "xml/XmlEncoding.h"

#include <string>

namespace xml {
namespace {

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// First position of `word` (lower case, starting with a letter) in `text`, ASCII letters
// compared without case. Candidates are found with memchr for both cases of the first letter, so
// a long text without the word is scanned at memchr speed.
std::size_t FindWordNoCase(std::string_view text, std::string_view word) {
    constexpr std::size_t npos = std::string_view::npos;
    const char lower = word[0];
    const char upper = static_cast<char>(lower - 'a' + 'A');
    std::size_t nextLower = text.find(lower);
    std::size_t nextUpper = text.find(upper);
    while (nextLower != npos || nextUpper != npos) {
        const std::size_t pos = nextLower < nextUpper ? nextLower : nextUpper;
        if (text.size() - pos < word.size())
            return npos;
        std::size_t i = 1;
        while (i < word.size() && LowerAscii(text[pos + i]) == word[i])
            ++i;
        if (i == word.size())
            return pos;
        if (pos == nextLower)
            nextLower = text.find(lower, pos + 1);
        else
            nextUpper = text.find(upper, pos + 1);
    }
    return npos;
}

} // namespace

DeclaredEncoding ReadDeclaredEncoding(std::string_view bytes) {
    constexpr std::string_view kWord = "encoding";
    std::string_view declared;
    const std::size_t word = FindWordNoCase(bytes, kWord);
    if (word != std::string_view::npos) {
        const std::size_t start = word + kWord.size();
        const std::size_t end = bytes.find("?>", start);
        if (end != std::string_view::npos)
            declared = bytes.substr(start, end - start);
    }
    // Both names that matter are short and hold no white space, so the normalised text is kept
    // only while it can still be one of them; a long declaration costs no memory.
    constexpr std::size_t kLongestName = 6;
    std::string core;
    bool spaceAfterCore = false;
    for (char c : declared) {
        if (c == '=' || c == '"')
            continue;
        if (IsWhiteSpace(c)) {
            spaceAfterCore = !core.empty();
            continue;
        }
        if (spaceAfterCore || core.size() == kLongestName)
            return DeclaredEncoding::Other;
        core += LowerAscii(c);
    }
    if (core == "gb2312")
        return DeclaredEncoding::Gb2312;
    if (core == "utf-8")
        return DeclaredEncoding::Utf8;
    return DeclaredEncoding::Other;
}

bool ConvertsFromUtf8(std::string_view bytes, bool convertToGbk) {
    const DeclaredEncoding declared = ReadDeclaredEncoding(bytes);
    return declared != DeclaredEncoding::Gb2312 &&
           (declared == DeclaredEncoding::Utf8 || convertToGbk);
}

} // namespace xml
