#pragma once
// The counts of a finished package run (or of a running one, as they stand), in a small window
// at the lower right of the screen. It stays until the user closes it. When the package file
// of a finished run could not be written it says so under the counts.

#include "package/RunHost.h"

#include <QWidget>

namespace gui {

class CompletionWindow : public QWidget {
    Q_OBJECT
public:
    explicit CompletionWindow(const package::CompletionCounts& counts, QWidget* parent = nullptr);

    // Creates the window, shows it (not modal) and lets it delete itself when closed.
    static CompletionWindow* open(const package::CompletionCounts& counts,
                                  QWidget* parent = nullptr);

    // Top left corner for a window of size `window` on a screen of geometry `screen`: 10 pixels
    // from the right edge and 30 from the bottom edge of the whole screen, whatever a taskbar
    // covers.
    static QPoint placeOnScreen(const QRect& screen, const QSize& window);
    // The same corner of the main window's frame `window`, kept on the free part of the screen.
    static QPoint placeOnWindow(const QRect& window, const QSize& size, const QRect& screen);
};

} // namespace gui
