#include "package/Description.h"

#include "text/Gbk.h"
#include "text/TextOps.h"

#include <boost/regex.hpp>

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

std::string ApplyHyperlinkPolicy(std::string_view rowsText, settings::HyperlinkChoice choice,
                                 std::string_view replacement,
                                 const std::function<void(const std::string&)>& log) {
    if (choice == settings::HyperlinkChoice::Keep ||
        rowsText.find("href") == std::string_view::npos)
        return std::string(rowsText);
    log("  根据设置，正在进行描述超链接处理……\r\n"_gbk);
    const auto options = boost::regex::perl | boost::regex::icase | boost::regex::mod_s;
    std::string rewritten;
    try {
        if (choice == settings::HyperlinkChoice::Remove) {
            static const boost::regex kLinkTag("<a(.+?)>|</a>", options);
            rewritten = boost::regex_replace(std::string(rowsText), kLinkTag, "",
                                             boost::regex_constants::format_literal);
        } else {
            static const boost::regex kLinkTarget("href=\"\"([\\s\\S]*?)\"\"", options);
            // The rows are quoted fields: a quote in the replacement is doubled like every other.
            const std::string target =
                "href=\"\"" + text::ReplaceAll(replacement, "\"", "\"\"") + "\"\"";
            rewritten = boost::regex_replace(std::string(rowsText), kLinkTarget, target,
                                             boost::regex_constants::format_literal);
        }
    } catch (const std::exception&) {
        // The expression gave up on a pathological text; the rows stay as they were.
        log("  描述超链接处理失败，描述保持不变\r\n"_gbk);
        return std::string(rowsText);
    }
    log("  描述超链接处理完毕\r\n"_gbk);
    return rewritten;
}

} // namespace package
