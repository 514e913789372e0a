/*
 * Builds the 帮助 page: a text-only tool bar across the top and a help PageView below it. The bar's
 * four actions call the view's back, forward, reload and goHome, so the view is made before the
 * actions that target it.
 */
#include "gui/HelpPage.h"

#include "gui/browser/PageView.h"

#include <QToolBar>

namespace gui {

HelpPage::HelpPage(const std::string& helpAddress, QWidget* parent) : QWidget(parent) {
    setObjectName("HelpPage");
    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName("工具条3");
    toolBar_->setGeometry(0, 0, 702, 26);
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    helpView_ = new PageView(PageView::Page::Help, helpAddress, this);
    helpView_->setGeometry(1, 28, 700, 440);
    toolBar_->addAction("后退", helpView_, &PageView::back);
    toolBar_->addAction("前进", helpView_, &PageView::forward);
    toolBar_->addAction("刷新", helpView_, &PageView::reload);
    toolBar_->addAction("首页", helpView_, &PageView::goHome);
}

} // namespace gui
