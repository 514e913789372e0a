// 授权 through the real browser engine against the simulator's authorisation: the member logs
// in on the login page, the redirect to the app's address is caught (never loaded), the code is
// exchanged and the member's tokens are kept beside the keys. A reply with another state is
// refused.

#include "BrowserTestSupport.h"

#include "gui/browser/AuthorisationWindow.h"
#include "package/MemberToken.h"
#include "simulator/MemberAuthorisation.h"
#include "support/TempDir.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

// The app key and secret that `authorisation_` is built with, so the simulator accepts this app's
// code exchange, and the key the saved tokens are filed under and looked up by.
const package::ApiCredential kCredential{"7100231", "c7e5a1f09b3d"};

// Returns false when the page gives no answer within five seconds; `qWaitFor` keeps the event loop
// running, so the result callback can set `done` while the wait goes on.
bool Run(QWebEngineView& view, const QString& script) {
    bool done = false;
    view.page()->runJavaScript(script, [&done](const QVariant&) { done = true; });
    return QTest::qWaitFor([&done] { return done; }, 5000);
}

} // namespace

class AuthorisationWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Routes must be on the server before `start()`; the short keep-alive lets the server stop
    // without waiting for the engine's idle connections.
    void initTestCase() {
        authorisation_.registerRoutes(site_.server());
        // The redirect address must never be loaded: it is counted if it is.
        site_.server().Get("/back", [this](const httplib::Request&, httplib::Response& response) {
            // Handlers run on the server's threads, so the count is atomic; any value above zero
            // means the browser loaded the redirect instead of the window catching it.
            ++redirectLoads_;
            response.set_content("loaded", "text/plain");
        });
        browser_test::ShortKeepAlive(site_);
        site_.start();
    }

    void loginInTheWindowKeepsTheMembersTokens() {
        const std::string tokenFile = dir_.file("preset/authorisations.json");
        gui::AuthorisationWindow window(
            {site_.url(""), site_.url(""), kCredential, site_.url("/back"), tokenFile});
        // The spy is made before `show()`, so the first load of the login page cannot finish
        // unseen.
        QSignalSpy loaded(window.browser()->page(), &QWebEnginePage::loadFinished);
        QSignalSpy authorised(&window, &gui::AuthorisationWindow::authorised);
        window.show();
        QVERIFY(loaded.wait(10000));
        QVERIFY(Run(*window.browser(), "document.getElementById('loginId').value = 'buyer01';"
                                       "document.getElementById('password').value = "
                                       "'tallow-2013';"));
        // A screenshot of the filled login page is saved only when the variable names a folder.
        if (const char* shots = std::getenv("TALLOWMERE_SCREENSHOTS"))
            window.grab().save(QString(shots) + "/authorise-login.png");
        QVERIFY(Run(*window.browser(), "document.getElementById('authoriseButton').click();"));
        QVERIFY(authorised.wait(10000));
        // The signal's first argument is the message text, which has to name the member the
        // simulator logged in.
        QVERIFY(authorised.first().first().toString().contains("已授权，会员 b2b-2200000001"));
        QCOMPARE(redirectLoads_.load(), 0);
        const package::MemberTokens tokens = package::LoadMemberTokens(tokenFile);
        // Exactly one token entry, filed under this app's key, with the member and the redirect
        // address it was granted for.
        QCOMPARE(tokens.count(kCredential.appKey), 1u);
        QCOMPARE(tokens.at(kCredential.appKey).memberId, std::string("b2b-2200000001"));
        QCOMPARE(tokens.at(kCredential.appKey).redirectUri, site_.url("/back"));
        // One code exchanged: the caught redirect led to exactly one grant at the simulator.
        QCOMPARE(authorisation_.codeGrants(), 1);
    }

    void replyWithAnotherStateIsRefused() {
        // The simulator lives through the whole test program, so the earlier test's grant is
        // counted in; only a change from this value would show an exchange.
        const int grants = authorisation_.codeGrants();
        gui::AuthorisationWindow window(
            {site_.url(""), site_.url(""), kCredential, site_.url("/back"), dir_.file("t.json")});
        QSignalSpy loaded(window.browser()->page(), &QWebEnginePage::loadFinished);
        window.show();
        QVERIFY(loaded.wait(10000));
        // The page itself navigates to the redirect address with a code and a state the window
        // never issued, as a reply from elsewhere would.
        QVERIFY(
            Run(*window.browser(), QString::fromStdString("location.href = '" + site_.url("/back") +
                                                          "?code=forged&state=not-ours';")));
        // Waits until the window's message mentions the state, which is how the refusal shows.
        QVERIFY(QTest::qWaitFor([&window] { return window.message().contains("state"); }, 5000));
        QCOMPARE(redirectLoads_.load(), 0);
        // The forged code is never exchanged, and nothing is written to the token file.
        QCOMPARE(authorisation_.codeGrants(), grants);
        QVERIFY(package::LoadMemberTokens(dir_.file("t.json")).empty());
    }

private:
    testing_support::TempDir dir_;
    // The simulator knows one app: the key and secret of `kCredential`.
    simulator::MemberAuthorisation authorisation_{{{kCredential.appKey, kCredential.appSecret}},
                                                  {}};
    testing_support::LoopbackServer site_;
    std::atomic<int> redirectLoads_{0};
};

TALLOWMERE_BROWSER_TEST_MAIN(AuthorisationWindowTest)

#include "AuthorisationWindowTest.moc"
