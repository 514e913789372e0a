#include "gui/ProgramContext.h"

#include "app/ProgramPaths.h"

namespace gui {

ProgramContext ProgramContextBesideExecutable() {
    ProgramContext context;
    context.programDirectory = app::ProgramDirectory();
    context.optionsPath = app::OptionsPath(context.programDirectory);
    context.server = settings::LoadServerSettings(context.optionsPath);
    return context;
}

} // namespace gui
