/*
 * Fills one RunSources value from what the window holds at the moment of the call: the context's
 * options path, server and credentials, the settings page's form, rules and shop settings, the
 * program options and the collect page's save path text.
 */
#include "gui/WindowRunSources.h"

#include "gui/CollectPage.h"
#include "gui/MainWindow.h"
#include "gui/PicturesWordsTab.h"
#include "gui/PriceTitleTab.h"
#include "gui/SettingsPage.h"

namespace gui {

package::RunSources WindowRunSources(MainWindow& window) {
    package::RunSources sources;
    sources.optionsPath = window.context().places.optionsPath;
    sources.server = window.context().server;
    sources.credentials = window.context().credentials;
    sources.form = window.settingsPage()->form();
    sources.options = window.programOptions();
    sources.rules = window.settingsPage()->priceTitleTab()->rules();
    sources.shopReady = window.settingsPage()->picturesWordsTab()->settings();
    sources.packagePath = window.collectPage()->savePathText();
    return sources;
}

} // namespace gui
