/*
 * Connects the collect page's add, login and stop buttons to a Collector that reports to this host
 * as its log sink. The collector also gets the net page source, a Qt event pump and the optional
 * hidden browser, so pages can load while its calls are under way. Import messages go through the
 * separate ImportLog, which writes log lines without updating crawl progress.
 */
#include "gui/CollectionHost.h"

#include "app/OperationLog.h"
#include "gui/CollectPage.h"
#include "gui/MainWindow.h"
#include "gui/PriceTitleTab.h"
#include "gui/SettingsPage.h"
#include "gui/browser/LoginBrowserWindow.h"

namespace gui {

CollectionHost::CollectionHost(MainWindow& window, collect::HiddenBrowser* browser,
                               collect::BrowserWait wait)
    : QObject(&window), window_(window), importLog_(window),
      collector_(window.productList(), {*this, pages_, &pump_, browser, nullptr},
                 window.context().server, wait) {
    connect(window.collectPage(), &CollectPage::addToListClicked, this, &CollectionHost::addToList);
    connect(window.collectPage(), &CollectPage::loginClicked, this, &CollectionHost::openLogin);
    connect(window.collectPage(), &CollectPage::stopClicked, this, &CollectionHost::stop);
    // The lambda reads the rule each time it is called, so an import uses the setting in force at
    // that moment.
    window.collectPage()->setDuplicateCheck([this] {
        return collect::DuplicateCheck{skipDuplicates(), &importLog_};
    });
}

bool CollectionHost::skipDuplicates() const {
    return window_.settingsPage()->priceTitleTab()->rules().skipDuplicates;
}

void CollectionHost::ImportLog::log(const std::string& message) {
    window_.collectPage()->appendLogLine(app::LogLine(message));
}

void CollectionHost::openLogin() {
    // One login window at a time: the second click of a double click finds it open.
    if (login_) {
        login_->raise();
        login_->activateWindow();
        return;
    }
    // The window lives on the stack while exec runs its modal loop. login_ is a QPointer, so it
    // becomes null again when the window is destroyed at the end of this call.
    LoginBrowserWindow login(window_.context().server.loginHost, &window_);
    login_ = &login;
    login.exec();
}

CollectionHost::~CollectionHost() {
    collector_.cancel();
}

void CollectionHost::addToList() {
    // The mode and the duplicate rule go with the click: a click refused while a crawl runs
    // changes nothing.
    if (collector_.busy()) {
        collector_.addToList(window_.collectionMode(), window_.collectPage()->addressText());
        return;
    }
    collector_.setSkipDuplicates(skipDuplicates());
    // The event pump runs during addToList, and the page may be destroyed in the meantime. The
    // QPointer then reads null and the flag is not cleared on a deleted page.
    QPointer<CollectPage> page = window_.collectPage();
    page->setCollecting(true);
    collector_.addToList(window_.collectionMode(), page->addressText());
    if (page)
        page->setCollecting(false);
}

void CollectionHost::log(const std::string& message) {
    window_.collectPage()->appendLogLine(app::LogLine(message));
    showCrawlProgress();
}

void CollectionHost::showCrawlProgress() {
    const collect::ListingCrawl& crawl = collector_.crawl();
    // Before a page total is known there is nothing to show.
    if (crawl.pageTotal <= 0)
        return;
    window_.showCrawlProgress(crawl.pagesRead, crawl.pageTotal);
}

} // namespace gui
