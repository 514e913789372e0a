#pragma once
// The catalogue of the headless front end's runs: its recorder, whose notices go to standard
// output as operation log lines.

#include "catalogue/CatalogueRecorder.h"
#include "catalogue/CatalogueSettings.h"

#include <memory>
#include <string>

namespace cli {

// The settings of the options file `iniPath`, the file in the program's data folder by default.
catalogue::CatalogueSettings CliCatalogueSettings(const std::string& iniPath);

// A running recorder for `settings` (none when they say not to record).
std::shared_ptr<catalogue::CatalogueRecorder>
StartCliRecorder(const catalogue::CatalogueSettings& settings);

} // namespace cli
