#pragma once
// Everything a package run uses, gathered anew for every run by one function that both front
// ends call, so that a key, a setting or a rule changed since the last run takes effect at the
// next run, in the window as on the command line.
//
// The front end hands over what it holds (its form, its rules, its keys, the package path);
// what lives in the options file alone (section NETWORK) is read from it at this moment.

#include "package/PackageRun.h"
#include "package/RunSettings.h"
#include "rules/ListingRules.h"
#include "rules/ShopReady.h"
#include "settings/Options.h"
#include "settings/ServerSettings.h"

#include <functional>
#include <string>

namespace package {

struct RunSources {
    std::string optionsPath;          // native path of the options file
    settings::ServerSettings server;  // the gateway and the product source
    ApiCredentialList credentials;    // the keys as they stand now
    settings::OptionsForm form;       // the settings page, as shown or as loaded
    settings::ProgramOptions options; // package type, failure policy
    rules::ListingRules rules;        // price and title rules
    rules::ShopReady shopReady;       // pictures and words made ready for the shop
    std::string packagePath;          // the save path (GBK)
    // Told when a member's authorisation can no longer be renewed (a JSON product operation);
    // none: nobody is told.
    std::function<void(const std::string&)> tokenNotice;
};

struct RunSetup {
    RunConfig config;         // fixed for the run
    RunSettingsValues values; // read by the run's steps as they go
};

// The setup of one run: the product operation of SERVER product_api (with the member's tokens
// for a JSON one), the network settings, the keys, the form, the rules. Also makes every
// request from now on trust the options file's ca_file.
RunSetup BuildRunSetup(const RunSources& sources);

// Makes every request from now on trust the ca_file of the options file `optionsPath` besides
// the system's certificates (none named: the system's alone). Called before any request that
// the options file governs: the key load, the key check, a run.
void TrustCertificatesOf(const std::string& optionsPath);

} // namespace package
