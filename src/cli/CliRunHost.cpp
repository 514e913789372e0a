#include "cli/CliRunHost.h"

#include "text/Gbk.h"

#include <algorithm>
#include <cstdio>

namespace cli {

CliRunHost::CliRunHost(collect::ProductList& list, std::string packagePath,
                       std::string pictureFolder, settings::OptionsForm form,
                       settings::ProgramOptions values)
    : list_(list), packagePath_(std::move(packagePath)), pictureFolder_(std::move(pictureFolder)),
      form_(std::move(form)), values_(values) {}

void CliRunHost::appendLogLine(const std::string& line) {
    const std::string utf8 = text::GbkToUtf8(line);
    std::lock_guard lock(mutex_);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fflush(stdout);
}

std::size_t CliRunHost::listRowCount() {
    std::lock_guard lock(mutex_);
    return list_.count();
}

std::string CliRunHost::listCell(std::size_t row, int column) {
    std::lock_guard lock(mutex_);
    return list_.cell(row, column);
}

void CliRunHost::removeListRow(std::size_t row) {
    std::lock_guard lock(mutex_);
    list_.removeRow(row);
}

void CliRunHost::markListRow(std::size_t row) {
    std::lock_guard lock(mutex_);
    list_.select(row);
}

void CliRunHost::removeListRows(const std::vector<std::size_t>& rows) {
    std::vector<std::size_t> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::lock_guard lock(mutex_);
    for (auto row = sorted.rbegin(); row != sorted.rend(); ++row)
        list_.removeRow(*row);
}

void CliRunHost::showMessage(const std::string& text, const std::string& title) {
    const std::string line = text::GbkToUtf8(title) + " " + text::GbkToUtf8(text) + "\n";
    std::lock_guard lock(mutex_);
    std::fputs(line.c_str(), stderr);
}

void CliRunHost::openCompletionWindow(const package::CompletionCounts& counts) {
    using namespace text::literals;
    appendLogLine("复制完成！ 下载总数： "_gbk + std::to_string(counts.productTotal) +
                  " 成功下载： "_gbk + std::to_string(counts.rowCount) + " 下载失败： "_gbk +
                  std::to_string(counts.failedCount) + "\r\n");
    std::lock_guard lock(mutex_);
    completion_ = counts;
}

package::DescriptionPictureOptions CliRunHost::descriptionPictureOptions() {
    return {form_.downloadDescriptionPictures, form_.taobaoOnly, values_.failurePolicy};
}

std::optional<package::CompletionCounts> CliRunHost::completion() {
    std::lock_guard lock(mutex_);
    return completion_;
}

} // namespace cli
