/*
 * Builds one run's fixed configuration and step settings from what the front end hands over, plus
 * the NETWORK settings read from the options file at this moment. It also sets the trusted
 * certificate file as a side effect. The product operation decides whether a member token keeper
 * is made.
 */
#include "package/RunSetup.h"

#include "net/TrustedCertificates.h"
#include "package/MemberToken.h"
#include "package/MemberTokenKeeper.h"
#include "package/ProductApi.h"
#include "settings/NetworkSettings.h"
#include "settings/SavePath.h"

namespace package {

RunSetup BuildRunSetup(const RunSources& sources) {
    // Read at each call, so an edited options file counts at this run; the ca_file is set before
    // anything here can send a request.
    const settings::NetworkSettings network = settings::LoadNetworkSettings(sources.optionsPath);
    net::SetTrustedCertificateFile(network.caFile);

    RunSetup setup;
    setup.config.credentials = sources.credentials;
    setup.config.gatewayHost = sources.server.gateway;
    setup.config.keepAlive = network.keepAlive;
    setup.config.picturesAtOnce = network.picturesAtOnce;
    setup.config.sourceOperation = sources.server.productApi;
    // An unparsable product_api falls back to OfferGet, while sourceOperation keeps the raw text.
    setup.config.productApi =
        ParseProductApi(sources.server.productApi).value_or(ProductApi::OfferGet);
    // Every operation other than OfferGet gets a token keeper; with OfferGet, config.tokens stays
    // empty.
    if (setup.config.productApi != ProductApi::OfferGet) {
        MemberTokenKeeperOptions tokens;
        tokens.tokenFile = MemberTokenFilePath(sources.optionsPath);
        tokens.gatewayHost = sources.server.gateway;
        tokens.credentials = sources.credentials;
        tokens.say = sources.tokenNotice;
        setup.config.tokens = std::make_shared<MemberTokenKeeper>(std::move(tokens));
    }

    // The picture folder is the save directory and the base name joined as they are, with no
    // separator added here.
    const settings::SavePathParts parts = settings::DeriveSavePathParts(sources.packagePath);
    setup.values = RunSettingsFromOptions(sources.form, sources.options, sources.packagePath,
                                          parts.saveDirectory + parts.packageBaseName);
    // Set after RunSettingsFromOptions, so these win over anything it put in the same fields.
    setup.values.rules = sources.rules;
    setup.values.shopReady = sources.shopReady;
    setup.values.productSource = sources.server.productApi;
    return setup;
}

void TrustCertificatesOf(const std::string& optionsPath) {
    net::SetTrustedCertificateFile(settings::LoadNetworkSettings(optionsPath).caFile);
}

} // namespace package
