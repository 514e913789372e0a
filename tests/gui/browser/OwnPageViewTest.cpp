// The start and help views: the program's own pages when the setting is empty, the configured
// address otherwise, and links that leave the site opened outside the program.

#include "BrowserTestSupport.h"

#include "gui/DesktopOpener.h"
#include "gui/browser/OwnPageView.h"

#include <QDesktopServices>
#include <QObject>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>

namespace {

// Only loadFinished signals sent after the spy exists are counted. The result is true only if one
// arrives within 10 s and its ok argument is true, so a failed load counts the same as a timeout.
bool WaitForLoad(QWebEngineView& view) {
    QSignalSpy loaded(view.page(), &QWebEnginePage::loadFinished);
    return loaded.wait(10000) && loaded.first().first().toBool();
}

} // namespace

// One loopback site serves every test here. opened_ collects each address handed to the desktop
// opener and is never cleared, so later tests compare against counts taken before they click.
class OwnPageViewTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // All routes are registered before site_.start(), since they are read from the running
        // server.
        site_.server().Get(
            "/news.htm", [this](const httplib::Request&, httplib::Response& response) {
                // The away link names the host "localhost" with the site's own port, and the test
                // expects it to be opened outside, so the view treats that address as another
                // site.
                const std::string elsewhere = "http://localhost:" + std::to_string(site_.port());
                response.set_content(
                    "<!DOCTYPE html><html><body>"
                    "<a id=\"inside\" href=\"/more.htm\">more</a>"
                    "<a id=\"away\" href=\"" +
                        elsewhere +
                        "/shop.htm\">shop</a>"
                        "<a id=\"window\" href=\"/popup.htm\" target=\"_blank\">popup</a>"
                        "<a id=\"file\" href=\"file:///etc/passwd\">file</a>"
                        "</body></html>",
                    "text/html; charset=utf-8");
            });
        site_.server().Get(
            "/scheme.htm", [this](const httplib::Request&, httplib::Response& response) {
                const std::string block = "style=\"display:block;width:400px;height:150px\"";
                response.set_content("<!DOCTYPE html><html><body style=\"margin:0\">"
                                     "<a href=\"http://localhost:" +
                                         std::to_string(site_.port()) + "/x\" " + block +
                                         ">web</a>"
                                         "<a href=\"tallowmere-test:run\" " +
                                         block +
                                         ">run</a>"
                                         "</body></html>",
                                     "text/html");
            });
        site_.server().Get("/more.htm", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<!DOCTYPE html><title>more</title>", "text/html");
        });
        browser_test::ShortKeepAlive(site_);
        site_.start();
        // The desktop opener is replaced for the whole run, so nothing is launched and each
        // address handed out is only recorded.
        gui::SetDesktopOpenerForTests([this](const QUrl& url) { opened_.append(url); });
    }

    // The page is passed as an int because QTest columns need a registered type. Each row gives
    // the object name and title the view must have.
    void ownPagesWhenTheSettingIsEmpty_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::newRow("start page")
            << static_cast<int>(gui::OwnPageView::Page::News) << "超文本浏览框1"
            << "Tallowmere 开始页面";
        QTest::newRow("user guide")
            << static_cast<int>(gui::OwnPageView::Page::Help) << "超文本浏览框2"
            << "Tallowmere 使用帮助";
    }

    void ownPagesWhenTheSettingIsEmpty() {
        QFETCH(int, page);
        QFETCH(QString, name);
        QFETCH(QString, title);
        // A setting of only spaces counts as empty, so the view shows its own page instead of
        // loading an address.
        gui::OwnPageView view(static_cast<gui::OwnPageView::Page>(page), "  ");
        QCOMPARE(view.objectName(), name);
        QVERIFY(WaitForLoad(view));
        QCOMPARE(view.title(), title);
    }

    // runJavaScript returns at once, so each click's effect is polled with a timeout rather than
    // checked straight away.
    void linksThatLeaveTheSiteOpenOutside() {
        gui::OwnPageView view(gui::OwnPageView::Page::News, site_.url("/news.htm"));
        view.show();
        QVERIFY(WaitForLoad(view));
        const QUrl home = view.url();

        view.page()->runJavaScript("document.getElementById('away').click();");
        QTRY_COMPARE_WITH_TIMEOUT(opened_.size(), 1, 5000);
        QCOMPARE(opened_.last().host(), QStringLiteral("localhost"));
        // A relative link with target=_blank is handed outside too, with the site's path kept.
        view.page()->runJavaScript("document.getElementById('window').click();");
        QTRY_COMPARE_WITH_TIMEOUT(opened_.size(), 2, 5000);
        QCOMPARE(opened_.last().path(), QStringLiteral("/popup.htm"));
        // Not a web address: neither opened outside nor followed.
        view.page()->runJavaScript("document.getElementById('file').click();");
        // Nothing arrives to wait on when the click is refused, so a fixed pause gives it time
        // before checking that no count or address changed.
        QTest::qWait(300);
        QCOMPARE(opened_.size(), 2);
        QCOMPARE(view.url(), home);

        // A link of the same site stays in the view.
        QSignalSpy loaded(view.page(), &QWebEnginePage::loadFinished);
        // The spy is made before the click so the finish of this load cannot be missed.
        view.page()->runJavaScript("document.getElementById('inside').click();");
        QVERIFY(loaded.wait(5000));
        QCOMPARE(view.url().path(), QStringLiteral("/more.htm"));
        QCOMPARE(opened_.size(), 2);
    }

    void linkOfAnUnknownSchemeIsNotHandedToTheDesktop() {
        // Clicks of the user: on a web link of another site, then on a link of a scheme the
        // browser cannot follow itself.
        gui::OwnPageView view(gui::OwnPageView::Page::Help, site_.url("/scheme.htm"));
        // At 400 by 300 the two 150-pixel blocks fill the top and bottom halves. A click at y=50
        // hits the web link and one at y=200 hits the scheme link.
        view.resize(400, 300);
        view.show();
        QVERIFY(WaitForLoad(view));
        // With a handler registered for the test scheme, any call that passed the link on to
        // QDesktopServices would land in openedByDesktop_.
        QDesktopServices::setUrlHandler("tallowmere-test", this, "openedByDesktop");
        // Mouse events go to the focus proxy, the widget that renders the page, when there is one.
        QWidget* surface = view.focusProxy() ? view.focusProxy() : &view;
        const qsizetype before = opened_.size();
        QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, QPoint(100, 50));
        QTRY_COMPARE_WITH_TIMEOUT(opened_.size(), before + 1, 5000);
        QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, QPoint(100, 200));
        QTest::qWait(500);
        // The handler is removed before the comparisons, because a failing QCOMPARE returns and
        // would leave it registered.
        QDesktopServices::unsetUrlHandler("tallowmere-test");
        QCOMPARE(opened_.size(), before + 1);
        QVERIFY(openedByDesktop_.isEmpty());
        QCOMPARE(view.url().path(), QStringLiteral("/scheme.htm"));
    }

public slots:
    // QDesktopServices calls this by name with the URL, so it must stay a slot taking a QUrl.
    void openedByDesktop(const QUrl& url) { openedByDesktop_.append(url); }

private:
    testing_support::LoopbackServer site_;
    QList<QUrl> openedByDesktop_;
    QList<QUrl> opened_;
};

TALLOWMERE_BROWSER_TEST_MAIN(OwnPageViewTest)

#include "OwnPageViewTest.moc"
