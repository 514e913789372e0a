// The login window and the one cookie jar: a login in the window reaches the engine's requests,
// a cookie an engine request receives reaches the browser, cookies with unusual attributes go
// both ways, third parties' cookies go nowhere, the cookie file is written in one batch, and no
// cookie lands anywhere else.

#include "BrowserTestSupport.h"

#include "gui/browser/BrowserProfile.h"
#include "gui/browser/CookieBridge.h"
#include "gui/browser/LoginBrowserWindow.h"
#include "net/CookieStore.h"
#include "net/Fetch.h"
#include "text/Gbk.h"

#include <QApplication>
#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QNetworkCookie>
#include <QObject>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <atomic>
#include <optional>
#include <sys/stat.h>

using namespace text::literals;

namespace {

// Searches the process-wide store linearly and returns a copy of the first cookie with this name
// and domain, or nothing. The default domain is the loopback host the simulator is reached at.
std::optional<net::StoredCookie> EngineCookie(const std::string& name,
                                              const std::string& domain = "127.0.0.1") {
    for (net::StoredCookie& cookie : net::CookieStore::instance().list()) {
        if (cookie.name == name && cookie.domain == domain)
            return cookie;
    }
    return std::nullopt;
}

// What `script` gives in the page the view shows (an invalid value when it gives nothing in
// five seconds).
QVariant Evaluate(QWebEngineView& view, const QString& script) {
    // An invalid value on timeout, so a caller can tell silence apart from a script that answered.
    QVariant value;
    bool answered = false;
    view.page()->runJavaScript(script, [&](const QVariant& result) {
        value = result;
        answered = true;
    });
    if (!QTest::qWaitFor([&answered] { return answered; }, 5000))
        return {};
    return value;
}

// The text of the element `id` of the page the view shows.
QString ElementText(QWebEngineView& view, const QString& id) {
    // An element that is missing gives an empty string, so callers compare text without a separate
    // null check.
    return Evaluate(view, QStringLiteral("(function () { var e = document.getElementById('%1');"
                                         " return e ? e.textContent : ''; })()")
                              .arg(id))
        .toString();
}

// True only when the load finished within ten seconds and the engine reported it as a success; the
// spy is made before `setUrl` so a fast load is not missed.
bool LoadInto(QWebEngineView& view, const std::string& address) {
    QSignalSpy loaded(view.page(), &QWebEnginePage::loadFinished);
    view.setUrl(QUrl(QString::fromStdString(address)));
    return loaded.wait(10000) && loaded.first().first().toBool();
}

} // namespace

class LoginBrowserTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        site_.server().Get(
            "/third/page.htm", [this](const httplib::Request&, httplib::Response& response) {
                response.set_content("<!DOCTYPE html><html><body><script src=\"http://localhost:" +
                                         std::to_string(site_.port()) +
                                         "/third/set.js\"></script><script>fetch('/third/mark');"
                                         "</script></body></html>",
                                     "text/html");
            });
        site_.server().Get("/third/set.js", [this](const httplib::Request&,
                                                   httplib::Response& response) {
            response.set_header("Set-Cookie", "third_party=1; Max-Age=600; SameSite=None; Secure");
            response.set_content("var thirdParty = 1;", "text/javascript");
            // Set on a server thread; it proves the script was fetched, so the cookie's absence
            // means it was refused and not simply never sent.
            thirdPartyServed_ = true;
        });
        site_.server().Get("/third/mark", [](const httplib::Request&, httplib::Response& response) {
            response.set_header("Set-Cookie", "own_mark=1; Max-Age=600");
            response.set_content("ok", "text/plain");
        });
        browser_test::ShortKeepAlive(site_);
        site_.start();
        // The cookie file has to lie inside the private home, checked as a prefix of its path.
        cookieFile_ = net::DefaultCookieFilePath();
        QVERIFY(cookieFile_.rfind(browser_test::Home().path().toStdString(), 0) == 0);
        // Nothing but save() writes the file in these tests.
        net::CookieStore::instance().setSaveInterval(std::chrono::minutes(10));
        QVERIFY(net::CookieStore::instance().openFile(cookieFile_));
    }

    // Each row pairs the domain as the browser gives it with the stored form. A leading dot
    // becomes a lower-case domain that includes subdomains, and a secure cookie gets an https
    // origin.
    void cookieFormsOfBothSides_data() {
        QTest::addColumn<QString>("browserDomain"); // as the browser reports it
        QTest::addColumn<QString>("domain");
        QTest::addColumn<bool>("subdomains");
        QTest::addColumn<bool>("secure");
        QTest::addColumn<qint64>("expires");
        QTest::addColumn<QString>("origin");
        QTest::newRow("host cookie, session")
            << "127.0.0.1"
            << "127.0.0.1" << false << false << qint64(0) << "http://127.0.0.1/member";
        QTest::newRow("domain cookie, lasting")
            << ".Example.com"
            << "example.com" << true << false << qint64(1924992000) << "http://example.com/member";
        QTest::newRow("secure cookie: a secure origin")
            << "shop.example.com"
            << "shop.example.com" << false << true << qint64(1924992000)
            << "https://shop.example.com/member";
    }

    void cookieFormsOfBothSides() {
        QFETCH(QString, browserDomain);
        QFETCH(QString, domain);
        QFETCH(bool, subdomains);
        QFETCH(bool, secure);
        QFETCH(qint64, expires);
        QFETCH(QString, origin);
        // The value holds '=' and a space, so it checks that neither is cut or escaped on the way
        // through.
        QNetworkCookie cookie("sid", "a=b c");
        cookie.setDomain(browserDomain);
        cookie.setPath("/member");
        cookie.setSecure(secure);
        cookie.setHttpOnly(true);
        // An expiry of zero stands for a session cookie, so no expiration date is set for it.
        if (expires > 0)
            cookie.setExpirationDate(QDateTime::fromSecsSinceEpoch(expires));

        const net::StoredCookie stored = gui::CookieBridge::FromBrowser(cookie);
        QCOMPARE(QString::fromStdString(stored.domain), domain);
        QCOMPARE(stored.includeSubdomains, subdomains);
        QCOMPARE(stored.path, std::string("/member"));
        QCOMPARE(stored.secure, secure);
        QVERIFY(stored.httpOnly);
        // The stored expiry is in whole seconds since the epoch, and 0 for a session cookie.
        QCOMPARE(stored.expires, expires);
        QCOMPARE(stored.name, std::string("sid"));
        QCOMPARE(stored.value, std::string("a=b c"));

        // Back to the browser: a host cookie names no domain, so the browser keeps it to the
        // origin's host instead of widening it to the host's subdomains.
        const QNetworkCookie back = gui::CookieBridge::ToBrowser(stored);
        QCOMPARE(back.domain(), subdomains ? "." + domain : QString());
        QCOMPARE(back.path(), QStringLiteral("/member"));
        QCOMPARE(back.isSecure(), secure);
        QVERIFY(back.isHttpOnly());
        QCOMPARE(back.isSessionCookie(), expires == 0);
        QCOMPARE(back.value(), QByteArray("a=b c"));
        // The origin is rebuilt from the stored fields: the scheme follows `secure`, the host
        // follows the domain, and the path is kept.
        QCOMPARE(gui::CookieBridge::OriginOf(stored), QUrl(origin));
    }

    // Checks the window's fixed title, size, modality and child object names, as the rest of the
    // program finds the children by these names.
    void windowAsItIsGiven() {
        gui::LoginBrowserWindow window(simulator_.hostPort());
        QCOMPARE(window.windowTitle(),
                 QStringLiteral("浏览器（在店铺采集不能列出宝贝的情况下，登陆一下即可列出）"));
        QCOMPARE(window.size(), QSize(596, 471));
        QVERIFY(window.isModal());
        auto* browser = window.findChild<QWebEngineView*>(QStringLiteral("互联网浏览器1"));
        QVERIFY(browser);
        QCOMPARE(browser->geometry(), QRect(0, 0, 596, 384));
        // The first page is the root of the host and port the window was given.
        QCOMPARE(browser->url(), QUrl(QString::fromStdString(simulator_.url("/"))));
        auto* notes = window.findChild<QLabel*>(QStringLiteral("透明标签1"));
        QVERIFY(notes);
        // The three lines fit whole, under the page and inside the window.
        QVERIFY(notes->geometry().top() >= browser->geometry().bottom());
        QVERIFY(notes->geometry().bottom() < window.height());
        // The label is tall enough for three full lines in its own font.
        QVERIFY(notes->fontMetrics().lineSpacing() * 3 <= notes->height());
        QCOMPARE(notes->text(), QStringLiteral("1.请勿担心安全问题，本页面是阿里官网网页！\n"
                                               "2.如果担心安全问题，建议使用小号或子账号登陆。\n"
                                               "3.登陆成功后，关闭该窗口即可！"));
    }

    void loginReachesTheEngineRequests() {
        const std::string member = simulator_.url("/member.htm");
        // Before the login, the engine's direct fetch gets the logged-out member page.
        QVERIFY(net::TimedFetch(member, 5).find("未登录"_gbk) != std::string::npos);

        gui::LoginBrowserWindow window(simulator_.hostPort());
        window.show();
        QWebEngineView* browser = window.browser();
        // Polls until the login form exists, since `show()` only starts the load.
        QTRY_VERIFY_WITH_TIMEOUT(
            Evaluate(*browser, "document.getElementById('login') !== null").toBool(), 10000);
        browser->page()->runJavaScript(
            "document.querySelector('input[name=loginId]').value = 'buyer01';"
            "document.querySelector('input[name=password]').value = 'tallow-2013';"
            "document.getElementById('login').submit();");
        // Both checks are needed: the URL can change before the member page has finished loading.
        QTRY_VERIFY_WITH_TIMEOUT(browser->url().path() == QStringLiteral("/member.htm") &&
                                     !browser->page()->isLoading(),
                                 10000);
        QCOMPARE(ElementText(*browser, "state"), QStringLiteral("已登录：buyer01"));

        // The login cookie reaches the engine's store and is sent by its next request.
        QTRY_VERIFY_WITH_TIMEOUT(EngineCookie("tm_login").has_value(), 5000);
        const net::StoredCookie login = *EngineCookie("tm_login");
        QVERIFY(login.httpOnly);
        // The login cookie is a session cookie, with an expiry of 0.
        QCOMPARE(login.expires, 0LL);
        QVERIFY(net::TimedFetch(member, 5).find("已登录：buyer01"_gbk) != std::string::npos);
        // Waits for the last of the numbered cookies, so every cookie has arrived before the file
        // is checked.
        QTRY_VERIFY_WITH_TIMEOUT(EngineCookie("tm_x30").has_value(), 5000);
        const std::optional<net::StoredCookie> lang = EngineCookie("tm_lang");
        QVERIFY(lang.has_value());
        QCOMPARE(QString::fromStdString(lang->path), QStringLiteral("/member"));
        QVERIFY(lang->expires > 0);

        // 33 lasting cookies arrived; none of them has been written one by one.
        QVERIFY(!QFile::exists(QString::fromStdString(cookieFile_)));
        QVERIFY(net::CookieStore::instance().save());
        QFile file(QString::fromStdString(cookieFile_));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray saved = file.readAll();
        // The saved file holds each cookie's name and value separated by tabs.
        for (const char* name :
             {"\ttm_nick\tbuyer01", "\ttm_lang\tzh_CN", "\ttm_x1\t1", "\ttm_x30\t30"})
            QVERIFY2(saved.contains(name), name);
        QVERIFY(!saved.contains("tm_login")); // a session cookie
        struct stat info {};
        QCOMPARE(::stat(cookieFile_.c_str(), &info), 0);
        // The file is readable and writable by its owner only.
        QCOMPARE(info.st_mode & 0777, 0600u);
    }

    // A cookie the engine received must be sent by a fresh page on the shared profile; the member
    // page lists the cookies it got in its "cookies" element.
    void engineCookieReachesTheBrowser() {
        QVERIFY(!net::TimedFetch(simulator_.url("/member/visit.htm"), 5).empty());
        const std::optional<net::StoredCookie> visit = EngineCookie("tm_visit");
        QVERIFY(visit.has_value());
        QWebEngineView view;
        // The page uses the shared profile, so it has the same cookie jar; the view is its parent
        // and deletes it.
        view.setPage(new QWebEnginePage(gui::SharedBrowserProfile(), &view));
        QTRY_VERIFY_WITH_TIMEOUT(
            LoadInto(view, simulator_.url("/member.htm")) &&
                ElementText(view, "cookies").split(", ").contains(QStringLiteral("tm_visit")),
            5000);
    }

    void unusualCookiesGoBothWays() {
        // Set in the browser: the engine holds what a browser would send.
        QWebEngineView view;
        view.setPage(new QWebEnginePage(gui::SharedBrowserProfile(), &view));
        QVERIFY(LoadInto(view, simulator_.url("/fault/odd-cookies.htm")));
        QTRY_VERIFY_WITH_TIMEOUT(EngineCookie("odd_long").has_value(), 5000);
        QCOMPARE(EngineCookie("odd_long")->value, std::string(3000, 'L'));
        QCOMPARE(EngineCookie("odd_path")->path, std::string("/fault"));
        QVERIFY(EngineCookie("odd_http")->httpOnly);
        QCOMPARE(EngineCookie("odd_spaces")->value, std::string("a b c"));
        // A cookie for a foreign domain and an already expired one are not taken.
        QVERIFY(!EngineCookie("odd_foreign", "example.com").has_value());
        QVERIFY(!EngineCookie("odd_past").has_value());

        // Received by the engine from another host: the browser sends what the host may have.
        const std::string other = "http://" + simulator_.localhostPort();
        QVERIFY(!net::TimedFetch(other + "/fault/odd-cookies.htm", 5).empty());
        QVERIFY(EngineCookie("odd_http", "localhost").has_value());
        QStringList sent;
        // `sent` is assigned inside the condition, so it holds the list from the last attempt that
        // succeeded.
        QTRY_VERIFY_WITH_TIMEOUT(
            LoadInto(view, other + "/member.htm") &&
                (sent = ElementText(view, "cookies").split(", ")).contains("odd_long"),
            5000);
        QVERIFY(sent.contains("odd_http"));
        QVERIFY(sent.contains("odd_spaces"));
        QVERIFY(!sent.contains("odd_path"));    // another path
        QVERIFY(!sent.contains("odd_foreign")); // another domain
        QVERIFY(!sent.contains("odd_past"));
        QVERIFY(!sent.contains("tm_login")); // the login host's
    }

    // The engine's sign-out drops the login cookie; a browser page must then see the member as
    // logged out.
    void cookieRemovedByTheEngineLeavesTheBrowser() {
        QVERIFY(!net::TimedFetch(simulator_.url("/member/signout.do"), 5).empty());
        QVERIFY(!EngineCookie("tm_login").has_value());
        QWebEngineView view;
        view.setPage(new QWebEnginePage(gui::SharedBrowserProfile(), &view));
        QTRY_VERIFY_WITH_TIMEOUT(LoadInto(view, simulator_.url("/member.htm")) &&
                                     ElementText(view, "state") == QStringLiteral("未登录"),
                                 5000);
    }

    // Port 1 refuses the connection: the load fails, the window stays open, and no other top-level
    // widget becomes visible.
    void loginPageThatFailsShowsTheErrorPageOnly() {
        gui::LoginBrowserWindow window("127.0.0.1:1");
        QSignalSpy loaded(window.browser()->page(), &QWebEnginePage::loadFinished);
        window.show();
        QVERIFY(loaded.wait(10000));
        QCOMPARE(loaded.first().first().toBool(), false);
        QVERIFY(window.isVisible());
        for (QWidget* widget : QApplication::topLevelWidgets())
            QVERIFY(!widget->isVisible() || widget == &window);
    }

    void thirdPartyCookiesAreNeitherTakenNorKept() {
        // A page of 127.0.0.1 runs a script of "localhost" (another site) whose answer sets a
        // cookie made for other sites' pages (the browser refuses any other in that place),
        // then asks its own site for one.
        QWebEngineView view;
        view.setPage(new QWebEnginePage(gui::SharedBrowserProfile(), &view));
        QVERIFY(LoadInto(view, site_.url("/third/page.htm")));
        // Waiting for the first-party cookie ensures the page's scripts have run to the end before
        // the third-party cookie is looked for.
        QTRY_VERIFY_WITH_TIMEOUT(EngineCookie("own_mark").has_value(), 5000);
        QVERIFY(thirdPartyServed_.load());
        QVERIFY(!EngineCookie("third_party", "localhost").has_value());
    }

    void noCookieIsKeptButInTheCookieFile() {
        // Values that only a cookie carries: the file may hold the lasting ones, no other file
        // any of them.
        QVERIFY(net::CookieStore::instance().save());
        std::vector<QByteArray> values;
        for (const net::StoredCookie& cookie : net::CookieStore::instance().list()) {
            // Only values of 32 bytes or more are searched for, so short values such as "1" cannot
            // match by chance.
            if (cookie.value.size() >= 32)
                values.push_back(QByteArray::fromStdString(cookie.value));
        }
        QVERIFY(values.size() >= 2); // tm_visit, odd_long
        // Every file under the private home is read, hidden ones and those in subfolders included;
        // only the cookie file and files that cannot be opened are skipped.
        QDirIterator files(browser_test::Home().path(), QDir::Files | QDir::Hidden,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            if (path == QString::fromStdString(cookieFile_))
                continue;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray content = file.readAll();
            for (const QByteArray& value : values)
                QVERIFY2(!content.contains(value), qPrintable(path));
        }
    }

    // The process-wide store is emptied, so no cookie outlives this test program's run.
    void cleanupTestCase() {
        net::CookieStore::instance().openFile("");
        net::CookieStore::instance().clear();
    }

private:
    // The login pages accept the member name and password typed in
    // `loginReachesTheEngineRequests`.
    browser_test::Simulator simulator_{{"buyer01", "tallow-2013", 30}};
    // A server of its own carries the third-party routes.
    testing_support::LoopbackServer site_;
    std::atomic<bool> thirdPartyServed_{false};
    std::string cookieFile_;
};

TALLOWMERE_BROWSER_TEST_MAIN(LoginBrowserTest)

#include "LoginBrowserTest.moc"
