#pragma once
// Collection in the windowed program: 添加到列表 runs the engine's add-to-list on the
// user-interface thread, which keeps processing events while pages load. Log lines go to the
// operation log, the crawl's progress to the status bar; the count label follows the list on
// its own. Add-to-list and the import of a list file tell of products already in the list, or
// leave them out, as the listing rules in force say.

#include "collect/Collector.h"
#include "collect/NetPageSource.h"
#include "gui/QtEventPump.h"

#include <QObject>
#include <QPointer>

namespace gui {

class LoginBrowserWindow;
class MainWindow;

class CollectionHost : public QObject, public collect::LogSink {
    Q_OBJECT
public:
    // `browser`: the hidden page loader, or none (every listing page is fetched directly).
    CollectionHost(MainWindow& window, collect::HiddenBrowser* browser = nullptr,
                   collect::BrowserWait wait = {});
    // Ends a running collection at its next wait.
    ~CollectionHost() override;

    // The add button. A click that arrives while a collection runs is refused.
    void addToList();
    // 按钮3: the login window, modal; a click while it is open brings it to the front.
    void openLogin();
    void cancel() { collector_.cancel(); }
    // 停止 while a collection runs: it ends after the page in flight.
    void stop() { collector_.stop(); }

    // collect::LogSink
    void log(const std::string& message) override;

private:
    void showCrawlProgress();
    // 不重复添加 of the listing rules in force.
    bool skipDuplicates() const;

    // The lines of an import: the operation log, without the crawl's progress.
    class ImportLog : public collect::LogSink {
    public:
        explicit ImportLog(MainWindow& window) : window_(window) {}
        void log(const std::string& message) override;

    private:
        MainWindow& window_;
    };

    MainWindow& window_;
    ImportLog importLog_;
    QtEventPump pump_;
    collect::NetPageSource pages_;
    collect::Collector collector_;
    QPointer<LoginBrowserWindow> login_; // while it is open
};

} // namespace gui
