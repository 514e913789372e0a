#pragma once
// The log messages (UTF-8, without time text) of one listing crawl, as tests expect them.

#include <cstddef>
#include <string>
#include <vector>

namespace testing_support {

// `rowsAfterPage[i]` is the list's row count after page i + 1.
inline std::vector<std::string> CrawlLogLines(const std::string& count, int pages,
                                              const std::vector<std::size_t>& rowsAfterPage) {
    std::vector<std::string> lines = {"  共搜索到：" + count + " 个商品\r\n",
                                      "  宝贝页码从第 1 页到第  " + std::to_string(pages) +
                                          "  页下载，总页码数是 " + std::to_string(pages) +
                                          " 页！\r\n"};
    for (int page = 1; page <= pages; ++page) {
        lines.push_back("  线程：1  正在读取宝贝列表 第：  " + std::to_string(page) + " /" +
                        std::to_string(pages) + " 页\r\n");
        lines.push_back("  线程：1  读取成功，成功提取了：  " +
                        std::to_string(rowsAfterPage[page - 1]) + "  个宝贝\r\n");
    }
    lines.push_back("  宝贝下载完成 【共提取了：  " + std::to_string(rowsAfterPage.back()) +
                    "  个宝贝】\r\n");
    return lines;
}

} // namespace testing_support
