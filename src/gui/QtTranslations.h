#pragma once
// Qt's own texts in Chinese: the standard buttons of message boxes, the file dialogs, the edit
// boxes' context menus (撤销, 粘贴...) and the browser views' menus come from Qt, in English
// unless its Chinese translations are loaded. The program's own texts are Chinese already and
// are not translated.

class QCoreApplication;

namespace gui {

// Loads Qt's Simplified Chinese translations from Qt's translations folder into `application`,
// whatever the desktop's language. False when they are not installed (Qt's texts stay English).
bool InstallQtTranslations(QCoreApplication& application);

} // namespace gui
