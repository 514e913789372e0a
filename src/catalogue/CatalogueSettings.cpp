/*
 * Reads the catalogue settings from the ini file and starts a recorder from them.
 */
#include "catalogue/CatalogueSettings.h"

#include "app/FilePlaces.h"
#include "catalogue/Catalogue.h"
#include "platform/Utf8Path.h"
#include "settings/IniFile.h"
#include "text/Gbk.h"

#include <filesystem>

namespace catalogue {

CatalogueSettings LoadCatalogueSettings(const std::string& iniPath,
                                        const std::string& dataDirectory) {
    CatalogueSettings settings;
    // The ini holds GBK and the stored path is UTF-8; an empty value falls back to the default
    // file in the data folder.
    settings.path = text::GbkToUtf8(settings::IniFile::Read(iniPath, "CATALOGUE", "path"));
    if (settings.path.empty())
        settings.path = CatalogueFilePath(dataDirectory);
    // Only the exact value "0" turns recording off; an empty value or any other value keeps it on.
    settings.record = settings::IniFile::Read(iniPath, "CATALOGUE", "record") != "0";
    return settings;
}

std::shared_ptr<CatalogueRecorder> StartRecorder(const CatalogueSettings& settings,
                                                 CatalogueRecorder::Notice notice) {
    // A null result means either that recording is off or that no thread started.
    if (!settings.record)
        return nullptr;
    if (!settings.path.empty())
        app::CreateFolders(platform::Utf8OfPath(platform::PathOfUtf8(settings.path).parent_path()));
    return CatalogueRecorder::Start(settings.path, std::move(notice));
}

} // namespace catalogue
