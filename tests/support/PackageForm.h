#pragma once
// A package file in a form that two runs of the same list share, whatever folder and moment
// they ran in: picture names are digests of the moment a picture was fetched and local links
// name the run's own picture folder, so those become placeholders; five workers append their
// rows in the order they finish, so the rows are sorted (the header lines stay first).

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

namespace testing_support {

inline std::string PackageByForm(std::string bytes, const std::string& pictureFolder,
                                 std::size_t headerLines = 3) {
    for (std::size_t at = bytes.find(pictureFolder); at != std::string::npos;
         at = bytes.find(pictureFolder, at))
        bytes.replace(at, pictureFolder.size(), "<folder>");
    bytes = std::regex_replace(bytes, std::regex("[0-9a-f]{32}"), "<md5>");
    bytes = std::regex_replace(bytes, std::regex("[0-9a-f]{16}"), "<md5-16>");
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < bytes.size();) {
        const std::size_t end = bytes.find("\r\n", start);
        lines.push_back(bytes.substr(start, end == std::string::npos ? end : end - start));
        start = end == std::string::npos ? bytes.size() : end + 2;
    }
    std::sort(lines.begin() + static_cast<long>(std::min(headerLines, lines.size())), lines.end());
    std::string sorted;
    for (const std::string& line : lines)
        sorted += line + "\r\n";
    return sorted;
}

} // namespace testing_support
