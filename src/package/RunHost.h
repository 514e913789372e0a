#pragma once
// What a package run asks of the front end that hosts it: the product list, the operation log,
// messages, the completion window, the run's controls and the settings read when they are used.
// The windowed program answers on its user-interface thread; the headless front end directly.
// Calls marked "any thread" come from the workers.

#include "package/WorkerContext.h"
#include "settings/Options.h"

#include <cstddef>
#include <string>
#include <vector>

namespace package {

enum class RunControls {
    Running, // start disabled; pause and stop enabled; list, add, import, change, delete, clear off
    Idle,    // the opposite
};

struct CompletionCounts {
    int productTotal = 0;
    int rowCount = 0;    // rows in the written package
    int failedCount = 0; // products without a row in the written package
    bool packageWritten = false;
};

class RunHost {
public:
    virtual ~RunHost() = default;

    // Any thread. Appends one complete operation log line (GBK) and returns once it is shown.
    virtual void appendLogLine(const std::string& line) = 0;

    virtual std::size_t listRowCount() = 0;
    // Any thread. Column 0 name, 1 price, 2 address, 3 offer identifier.
    virtual std::string listCell(std::size_t row, int column) = 0;
    virtual void removeListRow(std::size_t row) = 0;
    // Any thread. Adds the row to the list's selection.
    virtual void markListRow(std::size_t row) = 0;
    // Any thread. Removes exactly these rows (by position) and refreshes the count label.
    virtual void removeListRows(const std::vector<std::size_t>& rows) = 0;
    virtual void refreshListCount() = 0;

    virtual void showMessage(const std::string& text, const std::string& title) = 0;
    // Any thread. Returns once the completion window is open.
    virtual void openCompletionWindow(const CompletionCounts& counts) = 0;
    // Any thread.
    virtual void setRunControls(RunControls controls) = 0;

    // Any thread. Settings at the moment of the call.
    virtual std::string packagePath() = 0;   // the save-path box
    virtual std::string pictureFolder() = 0; // SaveDirectory followed by PackageBaseName
    virtual int packageType() = 0;           // PackageType
    virtual DescriptionPictureOptions descriptionPictureOptions() = 0;
    virtual settings::HyperlinkChoice hyperlinkChoice() = 0;
    virtual std::string hyperlinkReplacement() = 0;
};

} // namespace package
