#pragma once
// What the window holds for a run, gathered for the engine's run setup: the keys, the settings
// page's form and rules, the program options and the save path as they stand now. The package
// run and the re-check both start from it.

#include "package/RunSetup.h"

namespace gui {

class MainWindow;

package::RunSources WindowRunSources(MainWindow& window);

} // namespace gui
