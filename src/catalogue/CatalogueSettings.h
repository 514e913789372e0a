#pragma once
// Where a front end's runs record their products, from section CATALOGUE of the options file:
//   path    the catalogue file; empty: catalogue.sqlite in the program's data folder
//   record  0 leaves the catalogue alone (for measuring a run without it); anything else records

#include <string>

namespace catalogue {

struct CatalogueSettings {
    std::string path; // a file-system path
    bool record = true;
};

CatalogueSettings LoadCatalogueSettings(const std::string& iniPath,
                                        const std::string& dataDirectory);

} // namespace catalogue
