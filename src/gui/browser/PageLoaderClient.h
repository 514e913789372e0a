#pragma once
// The hidden browser that loads listing pages with the user's login, for the collector's
// browser page fetch, as the window's client of tallowmere-page-loader.
//
// The page is loaded in a process of its own, tallowmere-page-loader, which runs a
// HiddenPageView: a collection starts it at its first page and release() ends it when the
// collection is over, and with it every page process and all the memory the browser engine
// took for the collection. The window's own process never starts the browser engine for a
// collection. One poll of the collector (pageState()) is one question.
//
// The loader's browser and the engine's requests share one cookie jar: every message between
// the two carries the cookies its side changed (PageLoaderWire.h), so a login made in the login
// window is sent by the loader's pages, and a cookie a listing page sets reaches the engine.
//
// Every question waits in a local event loop, for a bounded time, so the window stays live.
// A loader that ends, or that does not answer, yields nothing (the collector then falls back to
// its direct fetch) until the next navigate() starts a new one. A loader that cannot be started
// is not tried again before the collection's end (release()); the first such failure of the
// program's life is one line of the operation log. Of the cookies the loader hands back only
// those of the site of the page it was sent to are taken.

#include "collect/CollectHost.h"
#include "gui/browser/PageLoaderWire.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

class QProcess;

namespace net {
class CookieStore;
}

namespace gui {

// Beside the program (a portable or a built program), else in ../libexec/tallowmere (an
// installed one).
QString DefaultPageLoaderProgram();

class PageLoaderClient : public QObject, public collect::HiddenBrowser {
    Q_OBJECT
public:
    explicit PageLoaderClient(QObject* parent = nullptr);
    // Ends a running loader, waiting for it a little.
    ~PageLoaderClient() override;

    void setProgram(const QString& program) { program_ = program; }
    const QString& program() const { return program_; }
    // The cookie store whose cookies the loader shares (the process's own unless set).
    void setCookieStore(net::CookieStore& cookies) { cookies_ = &cookies; }
    // Where a loader that cannot be started is told of; none: nowhere.
    void setLog(collect::LogSink* log) { log_ = log; }
    // How long the loader may take to answer its first question (20 s) and any other (5 s).
    // A serialisation waits 5 s longer, as the loader itself waits 5 s for its page.
    void setTimeouts(std::chrono::milliseconds start, std::chrono::milliseconds answer);

    // The running loader's process id; 0 when none runs.
    qint64 processId() const;

    void navigate(const std::string& address) override;
    collect::PageState pageState() override;
    bool documentComplete() override;
    bool busy() override;
    std::string location() override;
    std::string serializedDocument() override;
    std::string otherSerialisation() override;
    void release() override;

private:
    bool start();
    // The loader could not be started: told of once, not tried again before release().
    void startFailed(const QString& why);
    // Takes the loader's cookie changes into the store, those of the page's site alone.
    void takeCookies(const std::vector<net::StoredCookie>& changes);
    // Ends the loader: `gently` by the end of its input, else at once. Its process object goes
    // when the process has ended.
    void stop(bool gently);
    // Sends `request` (the cookie changes are put in) and waits for the answer; nothing when the
    // loader failed, which is then stopped.
    std::optional<page_loader::Fields> ask(page_loader::Fields request,
                                           std::chrono::milliseconds timeout);
    std::optional<collect::PageState> state();
    std::string serialise(const char* form);

    QString program_;
    net::CookieStore* cookies_;
    collect::LogSink* log_ = nullptr;
    std::string pageAddress_;       // the address of the last navigate()
    bool startFailed_ = false;      // no loader could be started since the last release()
    bool startFailureTold_ = false; // the log has told of one
    QProcess* process_ = nullptr;
    bool answered_ = false;         // the running loader has answered once
    bool failed_ = false;           // the loader failed since the last navigate()
    bool asking_ = false;           // a question waits for its answer
    std::string received_;          // the loader's output not yet taken as messages
    page_loader::CookieMap shared_; // the cookies both sides hold, as far as this side knows
    // The store's change count when shared_ was last compared with it; none: compare anew.
    std::optional<std::uint64_t> comparedAt_;
    std::chrono::milliseconds startTimeout_{20000};
    std::chrono::milliseconds answerTimeout_{5000};
};

} // namespace gui
