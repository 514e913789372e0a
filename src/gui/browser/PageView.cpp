/*
 * Shows one of the two HTML pages in whichever view its address setting calls for. The constructor
 * decodes the GBK setting and trims it: an empty one builds the text view of the program's own
 * page at once, any other only records the address. The web view is made in showEvent, the first
 * time the view is shown. back, forward, reload and goHome go to whichever view exists; before a
 * configured page has first been shown, none of them does anything.
 */
#include "gui/browser/PageView.h"

#include "gui/browser/OwnPageView.h"
#include "gui/browser/RemotePageView.h"
#include "text/Gbk.h"

#include <QVBoxLayout>

namespace gui {

PageView::PageView(Page page, const std::string& address, QWidget* parent,
                   QWebEngineProfile* profile)
    : QWidget(parent), profile_(profile) {
    setObjectName(page == Page::News ? QStringLiteral("超文本浏览框1")
                                     : QStringLiteral("超文本浏览框2"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const QString setting = QString::fromStdString(text::GbkToUtf8(address)).trimmed();
    if (setting.isEmpty()) {
        home_ = OwnPage(page);
        own_ = new OwnPageView(home_, this);
        place(own_);
    } else {
        // TolerantMode accepts an address as the user typed it.
        home_ = QUrl(setting, QUrl::TolerantMode);
    }
}

QUrl PageView::OwnPage(Page page) {
    return QUrl(page == Page::News ? QStringLiteral("qrc:/pages/start.html")
                                   : QStringLiteral("qrc:/pages/guide.html"));
}

void PageView::place(QWidget* view) {
    layout()->addWidget(view);
}

void PageView::showEvent(QShowEvent* event) {
    // Made at most once: after the first show remote_ is set, and an own page never gets one.
    if (own_ == nullptr && remote_ == nullptr) {
        remote_ = new RemotePageView(home_, this, profile_);
        place(remote_);
    }
    QWidget::showEvent(event);
}

void PageView::back() {
    if (own_)
        own_->backward();
    else if (remote_)
        remote_->back();
}

void PageView::forward() {
    if (own_)
        own_->forward();
    else if (remote_)
        remote_->forward();
}

void PageView::reload() {
    if (own_)
        own_->reload();
    else if (remote_)
        remote_->reload();
}

void PageView::goHome() {
    if (own_)
        own_->setSource(home_);
    else if (remote_)
        remote_->setUrl(home_);
}

} // namespace gui
