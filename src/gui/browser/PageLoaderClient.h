#pragma once
// 超文本浏览框3: the tiny browser on page 采集 (16 × 24) that loads listing pages with the
// user's login, for the collector's browser page fetch.
//
// The page is loaded in a process of its own, tallowmere-page-loader, which runs a
// HiddenPageView: a collection starts it at its first page and release() ends it when the
// collection is over, and with it every page process and all the memory the browser engine
// took for the collection. The window's own process never starts the browser engine for a
// collection. The widget only holds the place.
//
// The loader's browser and the engine's requests share one cookie jar: every message between
// the two carries the cookies its side changed (PageLoaderWire.h), so a login made in the login
// window is sent by the loader's pages, and a cookie a listing page sets reaches the engine.
//
// Every question waits in a local event loop, for a bounded time, so the window stays live.
// A loader that cannot be started, that ends, or that does not answer yields nothing (the
// collector then falls back to its direct fetch) until the next navigate() starts a new one.

#include "collect/CollectHost.h"
#include "gui/browser/PageLoaderWire.h"

#include <QString>
#include <QWidget>

#include <chrono>
#include <optional>

class QProcess;

namespace net {
class CookieStore;
}

namespace gui {

// Beside the program (a portable or a built program), else in ../libexec/tallowmere (an
// installed one).
QString DefaultPageLoaderProgram();

class PageLoaderProcess : public QWidget, public collect::HiddenBrowser {
    Q_OBJECT
public:
    explicit PageLoaderProcess(QWidget* parent = nullptr);
    // Ends a running loader, waiting for it a little.
    ~PageLoaderProcess() override;

    void setProgram(const QString& program) { program_ = program; }
    const QString& program() const { return program_; }
    // The cookie store whose cookies the loader shares (the process's own unless set).
    void setCookieStore(net::CookieStore& cookies) { cookies_ = &cookies; }
    // How long the loader may take to answer its first question (20 s) and any other (5 s).
    // A serialisation waits 5 s longer, as the loader itself waits 5 s for its page.
    void setTimeouts(std::chrono::milliseconds start, std::chrono::milliseconds answer);

    // The running loader's process id; 0 when none runs.
    qint64 processId() const;

    void navigate(const std::string& address) override;
    bool documentComplete() override;
    bool busy() override;
    std::string location() override;
    std::string serializedDocument() override;
    std::string otherSerialisation() override;
    void release() override;

private:
    struct State {
        bool complete = true;
        bool busy = false;
        std::string location;
    };

    bool start();
    // Ends the loader: `gently` by the end of its input, else at once. Its process object goes
    // when the process has ended.
    void stop(bool gently);
    // Sends `request` (the cookie changes are put in) and waits for the answer; nothing when the
    // loader failed, which is then stopped.
    std::optional<page_loader::Fields> ask(page_loader::Fields request,
                                           std::chrono::milliseconds timeout);
    std::optional<State> state();
    std::string serialise(const char* form);

    QString program_;
    net::CookieStore* cookies_;
    QProcess* process_ = nullptr;
    bool answered_ = false;         // the running loader has answered once
    bool failed_ = false;           // the loader failed since the last navigate()
    bool asking_ = false;           // a question waits for its answer
    std::string received_;          // the loader's output not yet taken as messages
    page_loader::CookieMap shared_; // the cookies both sides hold, as far as this side knows
    std::chrono::milliseconds startTimeout_{20000};
    std::chrono::milliseconds answerTimeout_{5000};
};

} // namespace gui
