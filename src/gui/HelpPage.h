#pragma once
// Page 帮助 of the main window: the help page view under a small navigation tool bar.

#include <QWidget>

#include <string>

class QToolBar;

namespace gui {

class PageView;

class HelpPage : public QWidget {
    Q_OBJECT
public:
    // `helpAddress`: the help_page setting (GBK); empty shows the program's own user guide.
    explicit HelpPage(const std::string& helpAddress, QWidget* parent = nullptr);

    PageView* helpView() const { return helpView_; }

private:
    QToolBar* toolBar_ = nullptr;
    PageView* helpView_ = nullptr;
};

} // namespace gui
