#pragma once
// The text of the status bar 状态条1: a crawl's progress with the list's row count, or a package
// run's progress. It watches the list: the count it shows follows every change (a page of a
// crawl, a delete, a clear, an import); once a run has ended, a change of the list shows the
// row count alone.

#include "collect/ProductList.h"

#include <QString>

class QStatusBar;

namespace gui {

class StatusLine : private collect::ProductListObserver {
public:
    StatusLine(collect::ProductList& list, QStatusBar& bar);
    ~StatusLine() override;
    StatusLine(const StatusLine&) = delete;
    StatusLine& operator=(const StatusLine&) = delete;

    // A crawl has read `pagesRead` of its `pageTotal` pages.
    void showCrawlProgress(long long pagesRead, long long pageTotal);
    // A package run's text; `running`: it stays while the run changes the list.
    void showRunText(const QString& text, bool running);

private:
    enum class Shown { Nothing, Crawl, RunningRun, EndedRun, Count };
    void listChanged();
    void show();

    void rowsAppended(std::size_t, std::size_t) override { listChanged(); }
    void rowsRemoved(std::size_t, std::size_t) override { listChanged(); }
    void reset() override { listChanged(); }

    collect::ProductList& list_;
    QStatusBar& bar_;
    Shown shown_ = Shown::Nothing;
    long long pagesRead_ = 0;
    long long pageTotal_ = 0;
};

} // namespace gui
