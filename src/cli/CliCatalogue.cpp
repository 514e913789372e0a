#include "cli/CliCatalogue.h"

#include "app/FilePlaces.h"
#include "app/OperationLog.h"
#include "text/Gbk.h"

#include <cstdio>

namespace cli {

catalogue::CatalogueSettings CliCatalogueSettings(const std::string& iniPath) {
    return catalogue::LoadCatalogueSettings(iniPath, app::CurrentFilePlaces().dataDirectory);
}

std::shared_ptr<catalogue::CatalogueRecorder>
StartCliRecorder(const catalogue::CatalogueSettings& settings) {
    return catalogue::StartRecorder(settings, [](const std::string& message) {
        // One write per line: the run's own lines never cut into it.
        const std::string line = text::GbkToUtf8(app::LogLine(message));
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
    });
}

} // namespace cli
