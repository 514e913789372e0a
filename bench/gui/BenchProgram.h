#pragma once
// What the window benchmarks do beside the program's own start-up: message boxes are printed
// instead of waiting for a click, a notification area is taken as there, and the program's
// context is read from the options file of a folder of its own.

#include "app/FilePlaces.h"
#include "gui/ProgramContext.h"
#include "gui/dialogs/MessageBox.h"
#include "gui/dialogs/TrayIcon.h"
#include "settings/ServerSettings.h"

#include <QString>

#include <cstdio>
#include <string>

namespace bench {

inline void PrepareUnattendedWindow() {
    gui::MessageBox::setTestHook([](const QString& text, const QString& title) {
        std::fprintf(stderr, "message box: %s %s\n", title.toStdString().c_str(),
                     text.toStdString().c_str());
    });
    // Neither the offscreen platform nor a bare virtual display has a notification area; the
    // close box would end the program instead of hiding it.
    gui::TrayIcon::setAvailableForTests(true);
}

// The context of a program kept in `programDirectory`, options and server settings included.
inline gui::ProgramContext ProgramContextIn(const std::string& programDirectory) {
    gui::ProgramContext context;
    context.places = app::DecideFilePlaces(programDirectory, true, {});
    context.server = settings::LoadServerSettings(context.places.optionsPath);
    return context;
}

} // namespace bench
