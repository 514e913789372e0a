/*
 * Splits text into rows of fields using a given separator. Double quotes toggle quoting, and a
 * doubled quote inside quotes gives one quote.
 */
#pragma once
// A package file's text split into rows of fields: CRLF between rows, fields quoted with ""
// for a quote inside them.

#include <string>
#include <vector>

namespace testing_support {

using PackageRows = std::vector<std::vector<std::string>>;

inline PackageRows SplitPackageRows(const std::string& text, char separator) {
    PackageRows rows(1);
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // Outside quotes, a quote only starts quoting and is not kept, so a quote in the
            // middle of a field starts quoting there.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                field += '"', ++i;
            else if (c == '"')
                quoted = false;
            else
                field += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == separator) {
            rows.back().push_back(field);
            field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            rows.back().push_back(field);
            field.clear();
            rows.emplace_back();
            ++i;
        } else {
            field += c;
        }
    }
    // A trailing CRLF leaves an empty last row, which is dropped: "a,b\r\n" gives one row,
    // {"a","b"}. Empty text gives no rows.
    if (!field.empty() || !rows.back().empty())
        rows.back().push_back(field);
    else
        rows.pop_back();
    return rows;
}

} // namespace testing_support
