#pragma once
// The program's window skin: one fixed light-blue palette and style sheet for every window.
// The navigation bar's host is left out of it, so the bar draws itself alone.

class QApplication;
class QWidget;

namespace gui {

void ApplyWindowSkin(QApplication& application);
void ExcludeFromWindowSkin(QWidget& widget);

} // namespace gui
