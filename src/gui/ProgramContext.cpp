/*
 * Locates the program's files first, because the options path where server settings are read comes
 * from them.
 */
#include "gui/ProgramContext.h"

namespace gui {

ProgramContext CurrentProgramContext() {
    ProgramContext context;
    context.places = app::CurrentFilePlaces();
    context.server = settings::LoadServerSettings(context.places.optionsPath);
    return context;
}

} // namespace gui
