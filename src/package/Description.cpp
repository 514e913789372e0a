#include "package/Description.h"

#include "package/PackageWriter.h"
#include "text/Gbk.h"
#include "text/TextOps.h"

#include <boost/regex.hpp>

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

// Applies the policy's pattern to `text`; throws when the pattern gives up on it.
std::string RewriteLinks(const std::string& text, settings::HyperlinkChoice choice,
                         std::string_view replacement) {
    const auto options = boost::regex::perl | boost::regex::icase | boost::regex::mod_s;
    if (choice == settings::HyperlinkChoice::Remove) {
        static const boost::regex kLinkTag("<a(.+?)>|</a>", options);
        return boost::regex_replace(text, kLinkTag, "", boost::regex_constants::format_literal);
    }
    static const boost::regex kLinkTarget("href=\"\"([\\s\\S]*?)\"\"", options);
    // The rows are quoted fields: a quote in the replacement is doubled like every other.
    const std::string target = "href=\"\"" + text::ReplaceAll(replacement, "\"", "\"\"") + "\"\"";
    return boost::regex_replace(text, kLinkTarget, target, boost::regex_constants::format_literal);
}

} // namespace

std::string ApplyHyperlinkPolicy(std::string_view rowsText, settings::HyperlinkChoice choice,
                                 std::string_view replacement,
                                 const std::function<void(const std::string&)>& log) {
    if (choice == settings::HyperlinkChoice::Keep ||
        rowsText.find("href") == std::string_view::npos)
        return std::string(rowsText);
    log("  根据设置，正在进行描述超链接处理……\r\n"_gbk);
    // Row by row: a tag left open in one row never reaches into the next (over the whole text
    // the pattern would delete from there to the next row's first ">", merging two rows), and a
    // row on which the pattern gives up keeps its links alone.
    std::string rewritten;
    rewritten.reserve(rowsText.size());
    for (std::string_view row : SplitRows(rowsText)) {
        try {
            rewritten += RewriteLinks(std::string(row), choice, replacement);
        } catch (const std::exception&) {
            log("  描述超链接处理失败，描述保持不变\r\n"_gbk);
            rewritten += row;
        }
    }
    log("  描述超链接处理完毕\r\n"_gbk);
    return rewritten;
}

} // namespace package
