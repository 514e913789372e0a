// The start and help views: the program's own pages in a text view, rendered with their links
// working and without the browser engine; a configured address in a web view made when it is
// first shown, which keeps to its site and hands a link leaving it to the desktop only when the
// user asked for it.

#include "BrowserTestSupport.h"

#include "gui/DesktopOpener.h"
#include "gui/browser/BrowserProfile.h"
#include "gui/browser/OwnPageView.h"
#include "gui/browser/PageView.h"
#include "gui/browser/RemotePageView.h"

#include <QDesktopServices>
#include <QImage>
#include <QObject>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QWebEnginePage>

#include <atomic>

namespace {

bool WaitForLoad(QWebEngineView& view) {
    QSignalSpy loaded(view.page(), &QWebEnginePage::loadFinished);
    return loaded.wait(10000) && loaded.first().first().toBool();
}

// Whether `script` gives true in the page `view` shows (false when it gives nothing in five
// seconds).
bool Holds(QWebEngineView& view, const QString& script) {
    bool answered = false;
    bool holds = false;
    view.page()->runJavaScript(script, [&](const QVariant& result) {
        holds = result.toBool();
        answered = true;
    });
    return QTest::qWaitFor([&answered] { return answered; }, 5000) && holds;
}

// Whether the view shows a frame of the page: between `top` and `bottom` are both the page's
// white background and the darker pixels of its text (a view not drawn yet is of one colour).
// A click reaches the page only once it is drawn.
bool Drawn(QWebEngineView& view, int top, int bottom) {
    const QImage image = view.grab().toImage();
    bool light = false;
    bool dark = false;
    for (int y = top; y < bottom && y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int lightness = image.pixelColor(x, y).lightness();
            light = light || lightness > 240;
            dark = dark || lightness < 160;
        }
    }
    return light && dark;
}

// Clicks the link to `href` in `view` as the user does, scrolling it into sight first.
bool ClickLink(gui::OwnPageView& view, const QString& href) {
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            if (fragment.fragment().charFormat().anchorHref() != href)
                continue;
            QTextCursor cursor(view.document());
            cursor.setPosition(fragment.fragment().position() + 1);
            view.setTextCursor(cursor);
            view.ensureCursorVisible();
            QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier,
                              view.cursorRect(cursor).center());
            return true;
        }
    }
    return false;
}

struct Rendered {
    int headings1 = 0, headings2 = 0, listItems = 0, tables = 0, links = 0;
    QColor headingColour;
};

Rendered Render(const QTextDocument& document) {
    Rendered rendered;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        if (level == 1 && rendered.headings1++ == 0)
            rendered.headingColour = block.begin().fragment().charFormat().foreground().color();
        rendered.headings2 += level == 2;
        rendered.listItems += block.textList() != nullptr;
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
            rendered.links += fragment.fragment().charFormat().isAnchor();
    }
    for (QTextFrame* frame : document.rootFrame()->childFrames())
        rendered.tables += qobject_cast<QTextTable*>(frame) != nullptr;
    return rendered;
}

} // namespace

class PageViewTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Links as blocks of 50 pixels, one under the other, so that a click finds each.
        site_.server().Get(
            "/links.htm", [this](const httplib::Request&, httplib::Response& response) {
                const std::string elsewhere = "http://localhost:" + std::to_string(site_.port());
                const std::string block = "style=\"display:block;width:400px;height:50px\"";
                response.set_content("<!DOCTYPE html><html><body style=\"margin:0\">"
                                     "<a id=\"away\" " +
                                         block + " href=\"" + elsewhere +
                                         "/shop.htm\">away</a>"
                                         "<a id=\"window\" " +
                                         block +
                                         " href=\"/popup.htm\" target=\"_blank\">popup</a>"
                                         "<a id=\"file\" " +
                                         block +
                                         " href=\"file:///etc/passwd\">file</a>"
                                         "<a id=\"scheme\" " +
                                         block +
                                         " href=\"tallowmere-test:run\">run</a>"
                                         "<a id=\"inside\" " +
                                         block +
                                         " href=\"/more.htm\">more</a>"
                                         "<a id=\"scripted\" href=\"" +
                                         elsewhere +
                                         "/scripted.htm\">scripted</a>"
                                         "</body></html>",
                                     "text/html; charset=utf-8");
            });
        site_.server().Get("/more.htm", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<!DOCTYPE html><title>more</title>", "text/html");
        });
        // Pages that try to leave the site without the user: by a redirect, a script and a form
        // sent; a second later each goes on to /more.htm on its own site.
        const std::string later = "<script>setTimeout(function () { location.href = '/more.htm'; "
                                  "}, 1000);</script>";
        site_.server().Get("/away-redirect.htm", [this](const httplib::Request&,
                                                        httplib::Response& response) {
            response.set_redirect("http://localhost:" + std::to_string(site_.port()) + "/shop.htm");
        });
        const auto page = [this, later](std::string body) {
            return [this, later, body](const httplib::Request&, httplib::Response& response) {
                std::string html = body;
                const std::string marker = "ELSEWHERE";
                html.replace(html.find(marker), marker.size(),
                             "http://localhost:" + std::to_string(site_.port()));
                response.set_content(
                    "<!DOCTYPE html><html><body>" + html + later + "</body></html>", "text/html");
            };
        };
        site_.server().Get("/by-redirect.htm",
                           page("<script>location.href = '/away-redirect.htm';</script>"));
        site_.server().Get("/by-script.htm",
                           page("<script>location.href = 'ELSEWHERE/shop.htm';</script>"));
        site_.server().Get("/by-form.htm",
                           page("<form id=f method=post action=\"ELSEWHERE/shop.htm\">"
                                "<input name=q value=1></form>"
                                "<script>document.getElementById('f').submit();</script>"));
        // Every request that reached the other site.
        site_.server().set_pre_routing_handler(
            [this](const httplib::Request& request, httplib::Response&) {
                if (request.get_header_value("Host").rfind("localhost", 0) == 0)
                    ++elsewhereRequests_;
                return httplib::Server::HandlerResponse::Unhandled;
            });
        browser_test::ShortKeepAlive(site_);
        site_.start();
        gui::SetDesktopOpenerForTests([this](const QUrl& url) { opened_.append(url); });
    }

    void ownPagesInATextViewWithoutTheBrowserEngine_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("headings2");
        QTest::addColumn<bool>("tables");
        QTest::newRow("start page")
            << static_cast<int>(gui::PageView::Page::News) << "超文本浏览框1"
            << "Tallowmere 开始页面" << 2 << false;
        QTest::newRow("user guide")
            << static_cast<int>(gui::PageView::Page::Help) << "超文本浏览框2"
            << "Tallowmere 使用帮助" << 8 << true;
    }

    void ownPagesInATextViewWithoutTheBrowserEngine() {
        QFETCH(int, page);
        QFETCH(QString, name);
        QFETCH(QString, title);
        QFETCH(int, headings2);
        QFETCH(bool, tables);
        gui::PageView view(static_cast<gui::PageView::Page>(page), "  ");
        view.resize(700, 440);
        view.show();
        QCOMPARE(view.objectName(), name);
        QVERIFY(view.ownView() != nullptr);
        QVERIFY(view.remoteView() == nullptr);
        QVERIFY(!gui::SharedBrowserProfileExists());

        const QTextDocument& document = *view.ownView()->document();
        QCOMPARE(document.metaInformation(QTextDocument::DocumentTitle), title);
        const Rendered rendered = Render(document);
        QCOMPARE(rendered.headings1, 1);
        QCOMPARE(rendered.headings2, headings2);
        QVERIFY(rendered.listItems >= 3);
        QVERIFY(rendered.links >= 1);
        QCOMPARE(rendered.tables > 0, tables);
        // The page's style sheet was read.
        QCOMPARE(rendered.headingColour, QColor("#1f6aa5"));
    }

    void linksOfTheOwnPagesWork() {
        gui::PageView view(gui::PageView::Page::News, "");
        view.resize(384, 240);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        gui::OwnPageView& text = *view.ownView();

        // A web address goes to the desktop's browser; the view stays.
        QVERIFY(ClickLink(text, "https://www.1688.com/"));
        QCOMPARE(opened_, QList<QUrl>{QUrl("https://www.1688.com/")});
        QCOMPARE(text.source(), gui::PageView::OwnPage(gui::PageView::Page::News));

        // Another of the program's pages, and a place in it, open in the view.
        QVERIFY(ClickLink(text, "guide.html"));
        QCOMPARE(text.source(), gui::PageView::OwnPage(gui::PageView::Page::Help));
        QCOMPARE(text.verticalScrollBar()->value(), 0);
        QVERIFY(ClickLink(text, "#files"));
        QCOMPARE(text.source().fragment(), QStringLiteral("files"));
        QVERIFY(text.verticalScrollBar()->value() > 0);

        // The help view's tool bar: back, forward and home.
        view.back();
        view.back();
        QCOMPARE(text.source(), gui::PageView::OwnPage(gui::PageView::Page::News));
        view.forward();
        QCOMPARE(text.source(), gui::PageView::OwnPage(gui::PageView::Page::Help));
        view.goHome();
        QCOMPARE(text.source(), gui::PageView::OwnPage(gui::PageView::Page::News));
        QCOMPARE(opened_.size(), 1);
        QVERIFY(!gui::SharedBrowserProfileExists());
    }

    void ownPagesReadNothingButTheProgramsPages() {
        gui::OwnPageView view(gui::PageView::OwnPage(gui::PageView::Page::News));
        QVERIFY(view.loadResource(QTextDocument::StyleSheetResource, QUrl("page.css")).isValid());
        for (const char* elsewhere :
             {"file:///etc/passwd", "../gui/icon.png", "http://127.0.0.1:1/x.css", "data:,x"}) {
            QVERIFY2(!view.loadResource(QTextDocument::ImageResource, QUrl(elsewhere)).isValid(),
                     elsewhere);
        }
        // Links that are neither the program's pages nor web addresses go nowhere.
        const QList<QUrl> before = opened_;
        for (const char* link : {"file:///etc/passwd", "mailto:a@b.c", "tallowmere-test:run"})
            emit view.anchorClicked(QUrl(link));
        QCOMPARE(opened_, before);
        QCOMPARE(view.source(), gui::PageView::OwnPage(gui::PageView::Page::News));
    }

    void configuredPageGetsAWebViewWhenFirstShown() {
        gui::PageView view(gui::PageView::Page::Help, site_.url("/more.htm"));
        QVERIFY(view.ownView() == nullptr);
        QVERIFY(view.remoteView() == nullptr);
        QVERIFY(!gui::SharedBrowserProfileExists());
        view.show();
        QVERIFY(view.remoteView() != nullptr);
        QVERIFY(gui::SharedBrowserProfileExists());
        QVERIFY(WaitForLoad(*view.remoteView()));
        QCOMPARE(view.remoteView()->title(), QStringLiteral("more"));
    }

    void aPageScriptAloneOpensNothingOutside() {
        // A click on a link of another site, a new window, a link that asks for one: all by
        // the page's script, with no click or key of the user.
        opened_.clear();
        {
            gui::RemotePageView view(QUrl(QString::fromStdString(site_.url("/links.htm"))));
            view.show();
            QVERIFY(WaitForLoad(view));
            bool ran = false;
            view.page()->runJavaScript("document.getElementById('scripted').click();"
                                       "window.open('/popup.htm');"
                                       "document.getElementById('window').click(); true",
                                       [&ran](const QVariant&) { ran = true; });
            QTRY_VERIFY_WITH_TIMEOUT(ran, 5000);
            QTest::qWait(500);
            QCOMPARE(view.url().path(), QStringLiteral("/links.htm"));
        }
        QCOMPARE(opened_, QList<QUrl>());
    }

    // Not only links: a redirect, a script's navigation and a form sent stay on the site too,
    // and send nothing to the desktop.
    void redirectsScriptsAndFormsStayOnTheSite() {
        opened_.clear();
        for (const char* start : {"/by-redirect.htm", "/by-script.htm", "/by-form.htm"}) {
            elsewhereRequests_ = 0;
            gui::RemotePageView view(QUrl(QString::fromStdString(site_.url(start))));
            QSignalSpy loads(view.page(), &QWebEnginePage::loadFinished);
            view.show();
            // The attempt to leave ends as a load that failed, or the page goes on to its own
            // site's /more.htm a second later.
            const auto settled = [&] {
                for (const QList<QVariant>& load : loads)
                    if (!load.first().toBool())
                        return true;
                return view.url().path() == QStringLiteral("/more.htm");
            };
            QTRY_VERIFY2_WITH_TIMEOUT(settled(), start, 10000);
            QVERIFY2(view.url().host() != QStringLiteral("localhost"), start);
            QCOMPARE(elsewhereRequests_.load(), 0);
        }
        QCOMPARE(opened_, QList<QUrl>());
    }

    void theUsersClicksLeaveTheSiteForWebAddressesOnly() {
        gui::RemotePageView view(QUrl(QString::fromStdString(site_.url("/links.htm"))));
        view.resize(400, 300);
        view.show();
        QVERIFY(WaitForLoad(view));
        // The page has its size and its links their places before the first click.
        QTRY_VERIFY_WITH_TIMEOUT(Holds(view,
                                       "window.innerWidth === 400 && window.innerHeight === 300 &&"
                                       " document.elementFromPoint(100, 225).id === 'inside'"),
                                 10000);
        QTRY_VERIFY_WITH_TIMEOUT(Drawn(view, 200, 250), 10000);
        QDesktopServices::setUrlHandler("tallowmere-test", this, "openedByDesktop");
        opened_.clear();

        // A link of another site and a link that asks for a new window go to the desktop; a
        // local file and an unknown scheme go nowhere.
        QWidget* surface = view.focusProxy() ? view.focusProxy() : &view;
        QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, QPoint(100, 25));
        QTRY_COMPARE_WITH_TIMEOUT(opened_.size(), 1, 5000);
        QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, QPoint(100, 75));
        QTRY_COMPARE_WITH_TIMEOUT(opened_.size(), 2, 5000);
        QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, QPoint(100, 125));
        QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, QPoint(100, 175));
        // A link of the same site stays in the view.
        QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, QPoint(100, 225));
        QTRY_COMPARE_WITH_TIMEOUT(view.url().path(), QStringLiteral("/more.htm"), 5000);
        QDesktopServices::unsetUrlHandler("tallowmere-test");

        QCOMPARE(opened_.size(), 2);
        QCOMPARE(opened_[0].host(), QStringLiteral("localhost"));
        QCOMPARE(opened_[0].path(), QStringLiteral("/shop.htm"));
        QCOMPARE(opened_[1].path(), QStringLiteral("/popup.htm"));
        QVERIFY(openedByDesktop_.isEmpty());
    }

public slots:
    void openedByDesktop(const QUrl& url) { openedByDesktop_.append(url); }

private:
    testing_support::LoopbackServer site_;
    QList<QUrl> openedByDesktop_;
    QList<QUrl> opened_;
    std::atomic<int> elsewhereRequests_{0};
};

TALLOWMERE_BROWSER_TEST_MAIN(PageViewTest)

#include "PageViewTest.moc"
