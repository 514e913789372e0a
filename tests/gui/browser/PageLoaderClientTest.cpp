// The page loader in its own process (tallowmere-page-loader), driven as the collector drives
// it: one cookie jar with the engine both ways, its end with the collection taking every page
// process along, and a loader that is missing, killed or silent yielding nothing without a hang.

#include "BrowserTestSupport.h"

#include "gui/browser/PageLoaderProcess.h"
#include "net/CookieStore.h"
#include "support/ProcessTree.h"

#include <QElapsedTimer>
#include <QFile>
#include <QObject>

#include <csignal>

namespace {

bool HasCookie(const net::CookieStore& store, const std::string& name) {
    for (const net::StoredCookie& cookie : store.list())
        if (cookie.name == name)
            return true;
    return false;
}

// Asks as the collector does until the page is loaded.
bool WaitLoaded(gui::PageLoaderProcess& loader, int milliseconds = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        if (loader.documentComplete() && !loader.busy())
            return true;
        QTest::qWait(50);
    }
    return false;
}

} // namespace

class PageLoaderProcessTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        server_.server().Get(
            "/echo", [](const httplib::Request& request, httplib::Response& response) {
                response.set_content("<html><body><p>[" + request.get_header_value("Cookie") +
                                         "]</p></body></html>",
                                     "text/html");
            });
        server_.server().Get("/set", [](const httplib::Request&, httplib::Response& response) {
            response.set_header("Set-Cookie", "fromHeader=7; Path=/");
            response.set_content("<html><body><script>document.cookie = 'fromScript=9; path=/';"
                                 "</script></body></html>",
                                 "text/html");
        });
        browser_test::ShortKeepAlive(server_);
        server_.start();
    }

    void oneCookieJarWithTheEngineBothWays() {
        net::CookieStore store;
        QVERIFY(store.setCookie(server_.url("/"), "fromEngine", "42; path=/"));
        gui::PageLoaderProcess loader;
        loader.setProgram(TALLOWMERE_PAGE_LOADER);
        loader.setCookieStore(store);

        loader.navigate(server_.url("/echo"));
        QVERIFY(WaitLoaded(loader));
        QVERIFY(loader.serializedDocument().find("[fromEngine=42]") != std::string::npos);

        // Cookies the page's answer and its script set come back with the next answers.
        loader.navigate(server_.url("/set"));
        QVERIFY(WaitLoaded(loader));
        QTRY_VERIFY_WITH_TIMEOUT(
            (loader.busy(), HasCookie(store, "fromHeader") && HasCookie(store, "fromScript")),
            5000);

        // A change on the engine's side reaches the loader's next page: one removed, one added.
        QVERIFY(store.setCookie(server_.url("/"), "fromEngine", "; path=/; max-age=0"));
        QVERIFY(store.setCookie(server_.url("/"), "late", "1; path=/"));
        loader.navigate(server_.url("/echo"));
        QVERIFY(WaitLoaded(loader));
        const std::string page = loader.serializedDocument();
        QVERIFY2(page.find("fromEngine") == std::string::npos, page.c_str());
        QVERIFY2(page.find("late=1") != std::string::npos, page.c_str());
        QVERIFY(page.find("fromScript=9") != std::string::npos);
        loader.release();
        QVERIFY(HasCookie(store, "fromScript"));
    }

    void releaseEndsTheLoaderAndItsPageProcesses() {
        gui::PageLoaderProcess loader;
        loader.setProgram(TALLOWMERE_PAGE_LOADER);
        QCOMPARE(loader.processId(), qint64(0));
        loader.navigate(server_.url("/echo"));
        QVERIFY(WaitLoaded(loader));
        const auto pid = static_cast<pid_t>(loader.processId());
        QVERIFY(pid > 0);
        std::vector<pid_t> processes = testing_support::DescendantProcesses(pid);
        QVERIFY(!processes.empty()); // the engine's helpers and the page's renderer
        processes.push_back(pid);

        loader.release();
        QCOMPARE(loader.processId(), qint64(0));
        for (pid_t process : processes)
            QTRY_VERIFY_WITH_TIMEOUT(!testing_support::ProcessRuns(process), 10000);
        // The window's own process never started the browser engine.
        QVERIFY(!gui::SharedBrowserProfileExists());

        // The next collection starts a new loader.
        loader.navigate(server_.url("/echo"));
        QVERIFY(WaitLoaded(loader));
        QVERIFY(!loader.serializedDocument().empty());
    }

    void aMissingKilledOrSilentLoaderYieldsNothing() {
        const QString silent = browser_test::Home().path() + "/silent-loader";
        {
            QFile script(silent);
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\nexec sleep 30\n");
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        struct Case {
            const char* name;
            QString program;
            bool kill;
        };
        for (const Case& c :
             {Case{"missing", "/nonexistent/tallowmere-page-loader", false},
              Case{"silent", silent, false}, Case{"killed", TALLOWMERE_PAGE_LOADER, true}}) {
            gui::PageLoaderProcess loader;
            loader.setProgram(c.program);
            loader.setTimeouts(std::chrono::milliseconds(300), std::chrono::milliseconds(300));
            QElapsedTimer clock;
            clock.start();
            loader.navigate(server_.url("/echo"));
            if (c.kill) {
                const auto pid = static_cast<pid_t>(loader.processId());
                QVERIFY2(pid > 0, c.name);
                ::kill(pid, SIGKILL);
                QTRY_VERIFY_WITH_TIMEOUT(!testing_support::ProcessRuns(pid), 5000);
            }
            QVERIFY2(loader.documentComplete() && !loader.busy(), c.name);
            QVERIFY2(loader.serializedDocument().empty(), c.name);
            QVERIFY2(loader.location().empty(), c.name);
            QVERIFY2(clock.elapsed() < 5000, c.name);
            QCOMPARE(loader.processId(), qint64(0));
        }
        // After a failure the next navigate starts a working loader.
        gui::PageLoaderProcess loader;
        loader.setProgram(TALLOWMERE_PAGE_LOADER);
        loader.navigate(server_.url("/echo"));
        ::kill(static_cast<pid_t>(loader.processId()), SIGKILL);
        QVERIFY(loader.serializedDocument().empty());
        loader.navigate(server_.url("/echo"));
        QVERIFY(WaitLoaded(loader));
        QVERIFY(!loader.serializedDocument().empty());
    }

private:
    testing_support::LoopbackServer server_;
};

TALLOWMERE_BROWSER_TEST_MAIN(PageLoaderProcessTest)

#include "PageLoaderProcessTest.moc"
