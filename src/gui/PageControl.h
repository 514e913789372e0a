#pragma once
// The page control 高级选择夹1 of the main window: four pages whose headers are hidden, so
// the navigation bar is the only way between them. A tab widget would switch pages on Ctrl+Tab
// and Ctrl+Shift+Tab behind the bar's back, leaving the banner and the selected item behind:
// this one takes no keys of its own.

#include <QTabWidget>

namespace gui {

class PageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit PageControl(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace gui
