/*
 * Makes a web view owned by `parent`, with the given object name and geometry.
 */
#include "gui/HtmlViews.h"

#include <QWebEngineView>

namespace gui {

QWebEngineView* MakeHtmlView(QWidget* parent, const char* name, const QRect& place) {
    auto* view = new QWebEngineView(parent);
    view->setObjectName(name);
    view->setGeometry(place);
    return view;
}

} // namespace gui
