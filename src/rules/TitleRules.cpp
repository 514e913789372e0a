#include "rules/TitleRules.h"

#include "rules/ForbiddenWords.h"
#include "text/Gbk.h"
#include "text/TextOps.h"

namespace rules {

bool TitleRules::leavesTitlesAlone() const {
    return words.empty() && prefix.empty() && suffix.empty() && limit == 0;
}

namespace {

// `title` without any `word`. A word removed from between two spaces takes one of them along,
// and one removed at either end takes the space beside it, so removing never leaves a double
// space or a space at an end where there was none.
std::string RemoveWord(std::string_view title, std::string_view word) {
    std::string out;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t hit = text::FindExact(title, word, pos);
        if (hit == std::string_view::npos)
            break;
        out.append(title.data() + pos, hit - pos);
        pos = hit + word.size();
        const bool spaceAfter = pos < title.size() && title[pos] == ' ';
        if (spaceAfter && (out.empty() || out.back() == ' '))
            ++pos;
        else if (pos == title.size() && !out.empty() && out.back() == ' ')
            out.pop_back();
    }
    out.append(title.data() + pos, title.size() - pos);
    return out;
}

} // namespace

std::string TitleRules::apply(std::string_view title, const ForbiddenWords* forbidden) const {
    std::string own(title);
    for (const WordPair& pair : words)
        own = pair.replacement.empty() ? RemoveWord(own, pair.word)
                                       : text::ReplaceAll(own, pair.word, pair.replacement);
    if (forbidden)
        own = forbidden->removeFrom(own);
    if (limit == 0)
        return prefix + own + suffix;
    const std::size_t frame = TitleWidth(prefix) + TitleWidth(suffix);
    if (frame > limit)
        return CutToWidth(prefix + own + suffix, limit);
    return prefix + CutToWidth(own, limit - frame) + suffix;
}

std::size_t TitleWidth(std::string_view text) {
    // A double-byte character counts 2 and any other 1: the width is the length in bytes.
    return text.size();
}

std::string CutToWidth(std::string_view text, std::size_t limit) {
    std::size_t end = 0;
    while (end < text.size()) {
        const std::size_t length = text::GbkCharLength(text, end);
        if (end + length > limit)
            break;
        end += length;
    }
    return std::string(text.substr(0, end));
}

} // namespace rules
