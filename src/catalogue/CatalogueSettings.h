#pragma once
// Where a front end's runs record their products, from section CATALOGUE of the options file:
//   path    the catalogue file; empty: catalogue.sqlite in the program's data folder
//   record  0 leaves the catalogue alone (for measuring a run without it); anything else records

#include "catalogue/CatalogueRecorder.h"

#include <memory>
#include <string>

namespace catalogue {

struct CatalogueSettings {
    std::string path; // a file-system path
    bool record = true;
};

CatalogueSettings LoadCatalogueSettings(const std::string& iniPath,
                                        const std::string& dataDirectory);

// A running recorder for `settings`, its folder made first; none when they say not to record
// (or no thread could be started).
std::shared_ptr<CatalogueRecorder> StartRecorder(const CatalogueSettings& settings,
                                                 CatalogueRecorder::Notice notice);

} // namespace catalogue
