// The page loader in its own process (tallowmere-page-loader), driven as the collector drives
// it: one cookie jar with the engine both ways, its end with the collection taking every page
// process along, and a loader that is missing, killed or silent yielding nothing without a hang.

#include "BrowserTestSupport.h"

#include "gui/browser/PageLoaderClient.h"
#include "net/CookieStore.h"
#include "support/ProcessTree.h"
#include "text/Gbk.h"

#include <QElapsedTimer>
#include <QFile>
#include <QObject>

#include <QProcess>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace {

bool HasCookie(const net::CookieStore& store, const std::string& name) {
    for (const net::StoredCookie& cookie : store.list())
        if (cookie.name == name)
            return true;
    return false;
}

// Asks as the collector does until the page is loaded.
bool WaitLoaded(gui::PageLoaderClient& loader, int milliseconds = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        if (loader.documentComplete() && !loader.busy())
            return true;
        QTest::qWait(50);
    }
    return false;
}

// A loader that answers every question with "ok" and these cookie changes, in the protocol's
// version `version`: a loader gone astray, or of another build.
QString FakeLoader(const QString& name, const char* version) {
    const QString path = browser_test::Home().path() + "/" + name;
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        return {};
    script.write(QByteArray("#!/usr/bin/env python3\n"
                            "import sys\n"
                            "V = b'") +
                 version +
                 "'\n"
                 "def field(b): return str(len(b)).encode() + b'\\n' + b\n"
                 "def cookie(domain, name):\n"
                 "    return b''.join(field(x) for x in "
                 "[domain, b'0', b'/', b'0', b'0', b'0', name, b'1'])\n"
                 "changes = b''.join(field(cookie(d, n)) for d, n in [(b'127.0.0.1', b'own'),\n"
                 "    (b'evil.example', b'foreign'), (b'example.org', b'planted')])\n"
                 "inp, out = sys.stdin.buffer, sys.stdout.buffer\n"
                 "while True:\n"
                 "    line = inp.readline()\n"
                 "    if not line: break\n"
                 "    inp.read(int(line))\n"
                 "    out.write(field(field(V) + field(b'ok') + field(changes)))\n"
                 "    out.flush()\n");
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

class RecordingLog : public collect::LogSink {
public:
    void log(const std::string& message) override { lines.push_back(message); }
    std::vector<std::string> lines;
};

// The pipes this process shares with `pid`, by the descriptor `pid` holds them at: its own ends
// of the conversation (the standard three, and what both inherited, left out).
std::map<int, std::string> SharedPipes(pid_t pid) {
    std::set<std::string> ours;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (!error && target.rfind("pipe:", 0) == 0)
            ours.insert(target);
    }
    std::map<int, std::string> shared;
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        const int fd = std::stoi(entry.path().filename().string());
        // A descriptor this process holds at the same number was only handed down to both.
        std::error_code sameError;
        const bool inherited = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd),
                                                             sameError) == target;
        if (!error && fd > 2 && ours.count(target) && !inherited)
            shared[fd] = target;
    }
    return shared;
}

// The descriptor's flags as /proc shows them (octal).
long DescriptorFlags(pid_t pid, int fd) {
    std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" + std::to_string(fd));
    std::string key;
    std::string value;
    while (info >> key >> value)
        if (key == "flags:")
            return std::stol(value, nullptr, 8);
    return -1;
}

} // namespace

class PageLoaderClientTest : public QObject {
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
        gui::PageLoaderClient loader;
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
        gui::PageLoaderClient loader;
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
            gui::PageLoaderClient loader;
            loader.setProgram(c.program);
            // The loader to be killed must get to its first answer, however busy the machine.
            loader.setTimeouts(std::chrono::milliseconds(c.kill ? 20000 : 300),
                               std::chrono::milliseconds(300));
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
        gui::PageLoaderClient loader;
        loader.setProgram(TALLOWMERE_PAGE_LOADER);
        loader.navigate(server_.url("/echo"));
        ::kill(static_cast<pid_t>(loader.processId()), SIGKILL);
        QVERIFY(loader.serializedDocument().empty());
        loader.navigate(server_.url("/echo"));
        QVERIFY(WaitLoaded(loader));
        QVERIFY(!loader.serializedDocument().empty());
    }

    // Of the cookies a loader hands back, only those of the site of the page it was sent to are
    // taken; a loader of another version is not listened to.
    void onlyCookiesOfThePagesSiteAndOfThisVersion() {
        {
            net::CookieStore store;
            gui::PageLoaderClient loader;
            loader.setProgram(FakeLoader("fake-loader", "tallowmere-page-loader 1"));
            loader.setCookieStore(store);
            loader.navigate(server_.url("/echo"));
            QVERIFY(loader.processId() > 0);
            QVERIFY(HasCookie(store, "own"));
            QVERIFY(!HasCookie(store, "foreign"));
            QVERIFY(!HasCookie(store, "planted"));
        }
        net::CookieStore store;
        gui::PageLoaderClient loader;
        loader.setProgram(FakeLoader("old-loader", "tallowmere-page-loader 0"));
        loader.setCookieStore(store);
        loader.setTimeouts(std::chrono::milliseconds(2000), std::chrono::milliseconds(2000));
        loader.navigate(server_.url("/echo"));
        QCOMPARE(loader.processId(), qint64(0));
        QVERIFY(store.list().empty());
    }

    // A message is refused as soon as its announced length passes the cap, or when it is of
    // another version; a whole one of this version is taken.
    void wireCapsMessagesAndChecksTheirVersion() {
        namespace wire = gui::page_loader;
        std::string whole = wire::Frame({"state", "", "1", "0", "http://x/"});
        bool broken = false;
        const auto taken = wire::TakeFrame(whole, broken);
        QVERIFY(taken && !broken && whole.empty());
        QCOMPARE(taken->size(), std::size_t(5));

        const std::string tooLong = std::to_string(wire::kLongestMessage + 1) + "\n";
        const std::string otherVersion = [] {
            std::string frame = wire::Frame({"ok", ""});
            frame.replace(frame.find("loader 1"), 8, "loader 2");
            return frame;
        }();
        for (const std::string& bad : {tooLong, std::string("99999999999999999999999\n"),
                                       std::string("6\n9\nabcd"), otherVersion}) {
            std::string buffer = bad;
            broken = false;
            QVERIFY(!wire::TakeFrame(buffer, broken));
            QVERIFY2(broken, bad.c_str());
        }
    }

    // The loader's end of the conversation is not handed on to the browser's helper processes.
    void answersDescriptorIsClosedOnExec() {
        gui::PageLoaderClient loader;
        loader.setProgram(TALLOWMERE_PAGE_LOADER);
        loader.navigate(server_.url("/echo"));
        QVERIFY(WaitLoaded(loader));
        const auto pid = static_cast<pid_t>(loader.processId());
        const std::map<int, std::string> pipes = SharedPipes(pid);
        QVERIFY(!pipes.empty());
        for (const auto& [fd, pipe] : pipes) {
            const long flags = DescriptorFlags(pid, fd);
            QVERIFY2(flags >= 0 && (flags & O_CLOEXEC) != 0,
                     qPrintable(QString::fromStdString(pipe) + " at " + QString::number(fd)));
        }
        loader.release();
    }

    // A loader that cannot be started is told of once in the log, however often it is asked
    // for; one that crashed leaves no process object behind.
    void aMissingLoaderIsToldOnceAndACrashedOneIsFreed() {
        RecordingLog log;
        {
            gui::PageLoaderClient loader;
            loader.setProgram("/nonexistent/tallowmere-page-loader");
            loader.setLog(&log);
            for (int collection = 0; collection < 2; ++collection) {
                loader.navigate(server_.url("/echo"));
                for (int question = 0; question < 3; ++question)
                    QVERIFY(loader.documentComplete() && !loader.busy());
                QVERIFY(loader.serializedDocument().empty());
                loader.release();
            }
        }
        QCOMPARE(log.lines.size(), std::size_t(1));
        QVERIFY(text::GbkToUtf8(log.lines.front()).find("/nonexistent/tallowmere-page-loader") !=
                std::string::npos);

        gui::PageLoaderClient loader;
        loader.setProgram(TALLOWMERE_PAGE_LOADER);
        loader.navigate(server_.url("/echo"));
        const auto pid = static_cast<pid_t>(loader.processId());
        QVERIFY(pid > 0);
        ::kill(pid, SIGKILL);
        QTRY_VERIFY_WITH_TIMEOUT(!testing_support::ProcessRuns(pid), 5000);
        QVERIFY(loader.serializedDocument().empty());
        QTRY_VERIFY_WITH_TIMEOUT(loader.findChildren<QProcess*>().isEmpty(), 5000);
    }

private:
    testing_support::LoopbackServer server_;
};

TALLOWMERE_BROWSER_TEST_MAIN(PageLoaderClientTest)

#include "PageLoaderClientTest.moc"
