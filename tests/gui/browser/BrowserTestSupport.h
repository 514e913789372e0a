#pragma once
// Shared by the browser tests: a private home folder for everything the browser engine might
// write, the marketplace simulator on loopback with every page the browser tests use, and the
// test program's main().

#include "gui/browser/BrowserProfile.h"
#include "gui/browser/WebEngineSetup.h"
#include "simulator/BrowserFaultPages.h"
#include "simulator/LoginPages.h"
#include "simulator/MarketPages.h"
#include "simulator/SecurityGate.h"
#include "support/LoopbackServer.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <string>

namespace browser_test {

// HOME and the XDG folders point into a temporary folder for the whole test program, so a test
// can look at every file the engine wrote.
class PrivateHome {
public:
    PrivateHome() {
        const QByteArray home = dir_.path().toUtf8();
        ::setenv("HOME", home.constData(), 1);
        for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
            ::setenv(name, (home + "/" + name).constData(), 1);
    }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

PrivateHome& Home();

// The browser keeps idle connections open; the server lets them go after a second, so that
// stopping it does not wait for them.
inline void ShortKeepAlive(testing_support::LoopbackServer& server) {
    server.server().set_keep_alive_timeout(1);
}

// The simulator's pages: listings in every layout, the login host, the security check (on the
// host "localhost", same port) and the misbehaving pages.
struct Simulator {
    explicit Simulator(simulator::LoginPagesOptions login = {}, int gateHoldMilliseconds = 1500) {
        simulator::RegisterMarketPages(server.server());
        simulator::RegisterLoginPages(server.server(), login);
        simulator::RegisterSecurityGate(server.server(), {"localhost", gateHoldMilliseconds});
        simulator::RegisterBrowserFaultPages(server.server(), {8000});
        // A browser keeps several connections open at once, and stalled pages hold theirs.
        server.server().new_task_queue = [] { return new httplib::ThreadPool(32); };
        ShortKeepAlive(server);
        server.start();
    }
    std::string url(const std::string& path) const { return server.url(path); }
    std::string hostPort() const { return server.hostPort(); }
    std::string localhostPort() const { return "localhost:" + std::to_string(server.port()); }

    testing_support::LoopbackServer server;
};

} // namespace browser_test

// main() of a browser test program: the private home first, the engine's switches before the
// application object, then the tests of `TestClass`, whose pages go before the profile.
#define TALLOWMERE_BROWSER_TEST_MAIN(TestClass)                                                    \
    browser_test::PrivateHome& browser_test::Home() {                                              \
        static PrivateHome home;                                                                   \
        return home;                                                                               \
    }                                                                                              \
    int main(int argc, char** argv) {                                                              \
        browser_test::Home();                                                                      \
        gui::PrepareWebEngine();                                                                   \
        QApplication application(argc, argv);                                                      \
        gui::BrowserProfileScope profile;                                                          \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
