/*
 * Sets the browser placeholder's name and fixed geometry, and creates its client with this widget
 * as parent.
 */
#include "gui/PageLoaderPlace.h"

#include "gui/browser/PageLoaderClient.h"

namespace gui {

PageLoaderPlace::PageLoaderPlace(QWidget* parent)
    : QWidget(parent), client_(new PageLoaderClient(this)) {
    setObjectName(QStringLiteral("超文本浏览框3"));
    setGeometry(667, 45, 16, 24);
}

} // namespace gui
