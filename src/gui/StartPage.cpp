/*
 * Builds the start page from two fixed-position children: a read-only box with the built-in
 * introduction and, to its right, a news PageView, both 240 pixels high.
 */
#include "gui/StartPage.h"

#include "gui/browser/PageView.h"

#include <QPlainTextEdit>

namespace gui {

namespace {

const char* const kIntroduction =
    "1、本软件的用途：批量复制阿里巴巴（1688）网站上的宝贝，生成网店宝贝数据包，"
    "帮助店主快速开店、快速上架宝贝。\n\n"
    "2、使用方法：在地址栏中输入一个宝贝的地址、一个店铺的首页地址或店铺某个分类的地址，"
    "点击“添加到列表”，再点击“生成数据包”即可。宝贝图片可以保存到本地硬盘。"
    "更多帮助请看开始页面和使用帮助页面。\n\n"
    "3、使用条款：复制的宝贝仅供学习研究之用，不得侵犯他人的合法权益；"
    "使用时请遵守各网购平台的规则。";

} // namespace

StartPage::StartPage(const std::string& newsAddress, QWidget* parent) : QWidget(parent) {
    setObjectName("StartPage");
    introduction_ = new QPlainTextEdit(kIntroduction, this);
    introduction_->setObjectName("编辑框7");
    introduction_->setReadOnly(true);
    introduction_->setGeometry(18, 21, 288, 240);
    newsView_ = new PageView(PageView::Page::News, newsAddress, this);
    // The news view starts at x 312, six pixels past the introduction's right edge (18 + 288 =
    // 306).
    newsView_->setGeometry(312, 21, 384, 240);
}

} // namespace gui
