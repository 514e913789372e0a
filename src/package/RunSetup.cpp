#include "package/RunSetup.h"

#include "net/TrustedCertificates.h"
#include "settings/IniFile.h"
#include "settings/NetworkSettings.h"
#include "settings/SavePath.h"
#include "text/TextOps.h"

namespace package {

RunSetup BuildRunSetup(const RunSources& sources) {
    const settings::NetworkSettings network = settings::LoadNetworkSettings(sources.optionsPath);
    net::SetTrustedCertificateFile(network.caFile);

    RunSetup setup;
    setup.config.credentials = sources.credentials;
    setup.config.gatewayHost = sources.server.gateway;
    setup.config.keepAlive = network.keepAlive;
    setup.config.picturesAtOnce = network.picturesAtOnce;

    const settings::SavePathParts parts = settings::DeriveSavePathParts(sources.packagePath);
    setup.values = RunSettingsFromOptions(sources.form, sources.options, sources.packagePath,
                                          parts.saveDirectory + parts.packageBaseName);
    setup.values.rules = sources.rules;
    setup.values.productSource = ProductSourceOf(sources.optionsPath);
    return setup;
}

std::string ProductSourceOf(const std::string& optionsPath) {
    const std::string source =
        text::TrimSpaces(settings::IniFile::Read(optionsPath, "SERVER", "product_api"));
    return source.empty() ? "offer.get" : source;
}

void TrustCertificatesOf(const std::string& optionsPath) {
    net::SetTrustedCertificateFile(settings::LoadNetworkSettings(optionsPath).caFile);
}

} // namespace package
