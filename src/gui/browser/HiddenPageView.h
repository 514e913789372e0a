#pragma once
// The page that loads listing pages with the user's login, for the collector's browser page
// fetch. The window's 超文本浏览框3 (PageLoaderClient) runs it in the page loader's process of
// its own; the tests and the benchmarks may run it in theirs.
//
// It answers the collector's questions about the current load and hands over the loaded
// document in the forms the listing patterns read (PageSerialisation.h). A load that failed,
// never finished or whose page process ended yields nothing, so the collector falls back to
// its direct fetch. The serialisation runs in the page and is awaited in a local event loop,
// for a bounded time: a page whose script never ends yields nothing.
//
// The page is loaded and read, never drawn: it is not attached to a view, so the browser engine
// spends nothing on laying out a listing in 16 pixels (for a page of 5 MB that took longer than
// loading it). The page, and with it the browser engine, is made at the first load, not before;
// release() gives it back at the end of a collection, so its page process ends (the profile,
// and so the login, stays). A navigation reuses the page only when its last load is over and
// its page process answered; otherwise the page is stopped and freed at once and a new one
// takes its place, so no report of an earlier load (still running, hung or crashed) is taken
// for the current one.

#include "collect/CollectHost.h"

#include <QWidget>

#include <chrono>

class QWebEngineLoadingInfo;
class QWebEnginePage;
class QWebEngineProfile;

namespace gui {

class HiddenPageView : public QWidget, public collect::HiddenBrowser {
    Q_OBJECT
public:
    // A null profile: the program's shared one, made at the first load.
    explicit HiddenPageView(QWidget* parent = nullptr, QWebEngineProfile* profile = nullptr);

    // The page; none before the first load and after release().
    QWebEnginePage* page() const { return page_; }

    // How long a serialisation waits for the page's answer (5 seconds unless set).
    void setSerialisationTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }

    // Only http and https addresses are loaded ("http://" is put in front of an address without
    // a scheme); any other address fails at once.
    void navigate(const std::string& address) override;
    bool documentComplete() override;
    bool busy() override;
    std::string location() override;
    std::string serializedDocument() override;
    std::string otherSerialisation() override;
    void release() override;

private:
    void newPage();
    void dropPage();
    std::string serialise(bool otherForm);
    void loadingChanged(const QWebEngineLoadingInfo& info);
    void pageProcessEnded();

    QWebEngineProfile* givenProfile_;
    QWebEnginePage* page_ = nullptr;
    bool loading_ = false;
    bool finished_ = true; // nothing to wait for before the first load
    bool succeeded_ = false;
    bool pageSpoilt_ = false; // the page process ended or stopped answering
    std::chrono::milliseconds timeout_{5000};
};

} // namespace gui
