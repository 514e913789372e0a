#pragma once
// The HTML views of the main window (超文本浏览框1, 2 and 3) are made here, in one place.

#include <QRect>

class QWebEngineView;
class QWidget;

namespace gui {

QWebEngineView* MakeHtmlView(QWidget* parent, const char* name, const QRect& place);

} // namespace gui
