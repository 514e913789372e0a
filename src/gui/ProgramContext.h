#pragma once
// What the windowed program knows of its place and its services: its folder, the options
// file, the server settings and, after start-up, the Open API credentials (fixed from then on).

#include "package/WorkerContext.h"
#include "settings/ServerSettings.h"

#include <string>

namespace gui {

struct ProgramContext {
    std::string programDirectory; // native path, without a trailing "/"
    std::string optionsPath;      // native path of options/options.ini
    settings::ServerSettings server;
    package::ApiCredentialList credentials;
};

// The context of the running program: the executable's folder and the options file beside it.
ProgramContext ProgramContextBesideExecutable();

} // namespace gui
