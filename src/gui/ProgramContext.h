#pragma once
// What the windowed program knows of its place and its services: where its files live, the
// server settings and, after start-up, the Open API credentials (fixed from then on).

#include "app/FilePlaces.h"
#include "package/WorkerContext.h"
#include "settings/ServerSettings.h"

#include <string>

namespace gui {

struct ProgramContext {
    app::FilePlaces places; // native paths
    settings::ServerSettings server;
    package::ApiCredentialList credentials;
};

// The context of the running program: its files where the program's folder decides.
ProgramContext CurrentProgramContext();

} // namespace gui
