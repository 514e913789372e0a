#pragma once
// The package run's host in the headless front end: log lines go to standard output as UTF-8,
// messages to standard error, and the product list is an in-memory list.

#include "collect/ProductList.h"
#include "package/RunHost.h"
#include "settings/Options.h"

#include <mutex>
#include <optional>

namespace cli {

class CliRunHost : public package::RunHost {
public:
    CliRunHost(collect::ProductList& list, std::string packagePath, std::string pictureFolder,
               settings::OptionsForm form, settings::ProgramOptions values);

    void appendLogLine(const std::string& line) override;
    std::size_t listRowCount() override;
    std::string listCell(std::size_t row, int column) override;
    void removeListRow(std::size_t row) override;
    void markListRow(std::size_t row) override;
    void removeListRows(const std::vector<std::size_t>& rows) override;
    void refreshListCount() override {}
    void showMessage(const std::string& text, const std::string& title) override;
    void openCompletionWindow(const package::CompletionCounts& counts) override;
    void setRunControls(package::RunControls) override {}
    std::string packagePath() override { return packagePath_; }
    std::string pictureFolder() override { return pictureFolder_; }
    int packageType() override { return values_.packageType; }
    package::DescriptionPictureOptions descriptionPictureOptions() override;
    settings::HyperlinkChoice hyperlinkChoice() override { return form_.hyperlink; }
    std::string hyperlinkReplacement() override { return form_.hyperlinkReplacement; }

    // The counts of the finished run; nothing when no run finished.
    std::optional<package::CompletionCounts> completion();

private:
    std::mutex mutex_;
    collect::ProductList& list_;
    const std::string packagePath_;
    const std::string pictureFolder_;
    const settings::OptionsForm form_;
    const settings::ProgramOptions values_;
    std::optional<package::CompletionCounts> completion_;
};

} // namespace cli
