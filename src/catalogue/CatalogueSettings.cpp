#include "catalogue/CatalogueSettings.h"

#include "catalogue/Catalogue.h"
#include "settings/IniFile.h"
#include "text/Gbk.h"

namespace catalogue {

CatalogueSettings LoadCatalogueSettings(const std::string& iniPath,
                                        const std::string& dataDirectory) {
    CatalogueSettings settings;
    settings.path = text::GbkToUtf8(settings::IniFile::Read(iniPath, "CATALOGUE", "path"));
    if (settings.path.empty())
        settings.path = CatalogueFilePath(dataDirectory);
    settings.record = settings::IniFile::Read(iniPath, "CATALOGUE", "record") != "0";
    return settings;
}

} // namespace catalogue
