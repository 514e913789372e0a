#pragma once
// A check of a workbook file just written. The spreadsheet library assembles the workbook from
// temporary files whose write errors it does not see, so a full disk can leave a workbook whose
// parts are cut short although the library reported success. Reading the file back catches that.

#include <string>

namespace collect {

// True when the file is a readable zip whose every member inflates to its recorded size and
// checksum, every XML part is well-formed, and the parts a workbook needs are present.
bool WorkbookFileIsComplete(const std::string& path);

} // namespace collect
