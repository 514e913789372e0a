#include "package/Description.h"

#include "package/PackageWriter.h"
#include "text/Gbk.h"
#include "text/LazyPattern.h"
#include "text/TextOps.h"

#include <vector>

namespace package {

using namespace text::literals;

std::string CleanDescription(std::string_view details) {
    static const std::pair<std::string, std::string> kSteps[] = {
        {"&quot;", "\"\""},
        {",", "，"_gbk},
        {"&lt;", "<"},
        {"&gt;", ">"},
        {"&amp;nbsp;", " "},
        {"&amp;ldquo;", "“"_gbk},
        {"&amp;rdquo;", "”"_gbk},
        {"&amp;hellip;", "…"_gbk},
        {"&amp;mdash;", "—"_gbk},
        {"\r\n", ""},
        {"\n", ""},
        {"\"", "\"\""},
        {"_.webp", ""},
        {"https://", "http://"},
    };
    std::string description(details);
    for (const auto& [find, replacement] : kSteps)
        description = text::ReplaceAll(description, find, replacement);
    return description;
}

namespace {

// The rows of the rows text, each with its "\r\n". A row ends at a line break outside its
// quoted fields; the quote placeholders open and close those fields.
std::vector<std::string_view> SplitRows(std::string_view rowsText) {
    std::vector<std::string_view> rows;
    bool quoted = false;
    std::size_t rowStart = 0;
    for (std::size_t pos = 0; pos < rowsText.size();) {
        if (rowsText.substr(pos, kQuotePlaceholder.size()) == kQuotePlaceholder) {
            quoted = !quoted;
            pos += kQuotePlaceholder.size();
        } else if (!quoted && rowsText.substr(pos, 2) == "\r\n") {
            pos += 2;
            rows.push_back(rowsText.substr(rowStart, pos - rowStart));
            rowStart = pos;
        } else {
            pos += text::GbkCharLength(rowsText, pos);
        }
    }
    if (rowStart < rowsText.size())
        rows.push_back(rowsText.substr(rowStart));
    return rows;
}

// Deletes every match of "<a(.+?)>|</a>" (ASCII case ignored, "." matching line breaks), as a
// backtracking engine finds them from left to right, in one pass: a "<a" runs to the first ">"
// after the character that follows it, and once no ">" is left, no later "<a" can match.
std::string RemoveLinkTags(std::string_view row) {
    const std::string lower = text::LowerAsciiBytes(row);
    text::ForwardFinder closing(lower, ">");
    std::string kept;
    kept.reserve(row.size());
    for (std::size_t pos = 0; pos < row.size();) {
        if (lower.compare(pos, 2, "<a") == 0 && pos + 3 <= lower.size()) {
            const std::size_t end = closing.find(pos + 3);
            if (end != std::string::npos) {
                pos = end + 1;
                continue;
            }
        } else if (lower.compare(pos, 4, "</a>") == 0) {
            pos += 4;
            continue;
        }
        kept += row[pos++];
    }
    return kept;
}

// Replaces every match of "href=\"\"([\s\S]*?)\"\"" (ASCII case ignored) by `target`, in one
// pass: each link target runs to the first doubled quote after "href=\"\"".
std::string ReplaceLinkTargets(std::string_view row, std::string_view target) {
    static constexpr std::string_view kOpen = "href=\"\"";
    const std::string lower = text::LowerAsciiBytes(row);
    text::ForwardFinder open(lower, kOpen);
    text::ForwardFinder closing(lower, "\"\"");
    std::string rewritten;
    rewritten.reserve(row.size());
    for (std::size_t pos = 0; pos < row.size();) {
        const std::size_t link = open.find(pos);
        const std::size_t end =
            link == std::string::npos ? link : closing.find(link + kOpen.size());
        if (end == std::string::npos) {
            // Without a closing quote pair after this link, none comes after a later one either.
            rewritten += row.substr(pos);
            break;
        }
        rewritten += row.substr(pos, link - pos);
        rewritten += target;
        pos = end + 2;
    }
    return rewritten;
}

} // namespace

std::string ApplyHyperlinkPolicy(std::string_view rowsText, settings::HyperlinkChoice choice,
                                 std::string_view replacement,
                                 const std::function<void(const std::string&)>& log) {
    if (choice == settings::HyperlinkChoice::Keep ||
        rowsText.find("href") == std::string_view::npos)
        return std::string(rowsText);
    log("  根据设置，正在进行描述超链接处理……\r\n"_gbk);
    // The rows are quoted fields: a quote in the replacement is doubled like every other.
    const std::string target = "href=\"\"" + text::ReplaceAll(replacement, "\"", "\"\"") + "\"\"";
    // Row by row: a tag left open in one row never reaches into the next (over the whole text
    // the pattern would delete from there to the next row's first ">", merging two rows).
    std::string rewritten;
    rewritten.reserve(rowsText.size());
    for (std::string_view row : SplitRows(rowsText)) {
        rewritten += choice == settings::HyperlinkChoice::Remove ? RemoveLinkTags(row)
                                                                 : ReplaceLinkTargets(row, target);
    }
    log("  描述超链接处理完毕\r\n"_gbk);
    return rewritten;
}

} // namespace package
