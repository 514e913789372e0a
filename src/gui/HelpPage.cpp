#include "gui/HelpPage.h"

#include "gui/HtmlViews.h"

#include <QToolBar>
#include <QWebEngineView>

namespace gui {

HelpPage::HelpPage(QWidget* parent) : QWidget(parent) {
    setObjectName("HelpPage");
    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName("工具条3");
    toolBar_->setGeometry(0, 0, 702, 26);
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    helpView_ = MakeHtmlView(this, "超文本浏览框2", QRect(1, 28, 700, 440));
    toolBar_->addAction("后退", helpView_, &QWebEngineView::back);
    toolBar_->addAction("前进", helpView_, &QWebEngineView::forward);
    toolBar_->addAction("刷新", helpView_, &QWebEngineView::reload);
    toolBar_->addAction("首页", this, [this] { helpView_->setUrl(home_); });
}

void HelpPage::showHelp(const QUrl& address) {
    home_ = address;
    helpView_->setUrl(address);
}

} // namespace gui
