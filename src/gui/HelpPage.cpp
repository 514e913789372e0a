#include "gui/HelpPage.h"

#include "gui/browser/OwnPageView.h"

#include <QToolBar>
#include <QWebEngineView>

namespace gui {

HelpPage::HelpPage(const std::string& helpAddress, QWidget* parent) : QWidget(parent) {
    setObjectName("HelpPage");
    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName("工具条3");
    toolBar_->setGeometry(0, 0, 702, 26);
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    helpView_ = new OwnPageView(OwnPageView::Page::Help, helpAddress, this);
    helpView_->setGeometry(1, 28, 700, 440);
    toolBar_->addAction("后退", helpView_, &QWebEngineView::back);
    toolBar_->addAction("前进", helpView_, &QWebEngineView::forward);
    toolBar_->addAction("刷新", helpView_, &QWebEngineView::reload);
    toolBar_->addAction("首页", this, [this] { helpView_->setUrl(helpView_->home()); });
}

} // namespace gui
