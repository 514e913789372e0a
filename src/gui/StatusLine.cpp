/*
 * Watches the product list for its whole life and keeps one mode, shown_, that decides what a list
 * change does. During a crawl the progress text is redrawn with the new count, a running run's
 * text is left as it is, and otherwise the count alone is shown.
 */
#include "gui/StatusLine.h"

#include <QStatusBar>

namespace gui {

StatusLine::StatusLine(collect::ProductList& list, QStatusBar& bar) : list_(list), bar_(bar) {
    list_.addObserver(this);
}

StatusLine::~StatusLine() {
    list_.removeObserver(this);
}

void StatusLine::showCrawlProgress(long long pagesRead, long long pageTotal) {
    shown_ = Shown::Crawl;
    pagesRead_ = pagesRead;
    pageTotal_ = pageTotal;
    show();
}

void StatusLine::showRunText(const QString& text, bool running) {
    shown_ = running ? Shown::RunningRun : Shown::EndedRun;
    bar_.showMessage(text);
}

void StatusLine::listChanged() {
    // The run's own text stays until showRunText is called with running false.
    if (shown_ == Shown::RunningRun)
        return;
    if (shown_ != Shown::Crawl)
        shown_ = Shown::Count;
    show();
}

void StatusLine::show() {
    const auto count = static_cast<qulonglong>(list_.count());
    if (shown_ == Shown::Crawl)
        bar_.showMessage(QStringLiteral("采集：已读取第 %1 / %2 页，列表共 %3 个宝贝")
                             .arg(pagesRead_)
                             .arg(pageTotal_)
                             .arg(count));
    else if (shown_ == Shown::Count)
        bar_.showMessage(QStringLiteral("列表共 %1 个宝贝").arg(count));
}

} // namespace gui
