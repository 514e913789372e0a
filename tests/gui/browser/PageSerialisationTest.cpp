// The hidden page loader's serialisation: the old engine's form, exactly, on documents loaded
// by the real browser engine; and every listing layout of the simulator read by the listing
// patterns through the browser as through the direct fetch.

#include "BrowserTestSupport.h"

#include "collect/ListingExtractor.h"
#include "gui/browser/HiddenPageView.h"
#include "gui/browser/PageSerialisation.h"
#include "net/Fetch.h"
#include "text/Gbk.h"

#include <QObject>
#include <QTest>

#include <map>

using namespace text::literals;

namespace {

// Loads `address` into `view` and waits until the load is over.
bool Load(gui::HiddenPageView& view, const std::string& address) {
    // Polls for up to 10 s until the view reports its document complete and not busy. It returns
    // false on timeout without touching the view.
    view.navigate(address);
    return QTest::qWaitFor([&view] { return view.documentComplete() && !view.busy(); }, 10000);
}

// Serialisations are GBK bytes. Converting them to UTF-8 text makes a failing QCOMPARE print
// readable characters.
QString Printable(const std::string& gbk) {
    return QString::fromStdString(text::GbkToUtf8(gbk));
}

} // namespace

// A single hidden view is shown once and reused by every test. pages_ holds the documents the
// loopback server serves by name, and simulator_ serves the listing layouts.
class PageSerialisationTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        server_.server().Get("/page", [this](const httplib::Request& request,
                                             httplib::Response& response) {
            // operator[] inserts an empty string for an unknown name, so an unknown page is served
            // empty rather than refused.
            response.set_content(pages_[request.get_param_value("name")], "text/html; charset=gbk");
        });
        browser_test::ShortKeepAlive(server_);
        server_.start();
        view_.show();
    }

    // Each row pairs a Unicode document with the exact GBK bytes it must become. Characters with
    // no GBK form become entities: named ones for Latin-1, and otherwise the decimal code point,
    // so U+1F600 gives &#128512. A lone high surrogate becomes &#65533; and the following x is
    // kept.
    void charactersOutsideGbkBecomeEntities_data() {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QByteArray>("gbk");
        QTest::newRow("ASCII as it is") << QStringLiteral("<A href=\"x\">a&amp;b</A>")
                                        << QByteArray("<A href=\"x\">a&amp;b</A>");
        QTest::newRow("GBK characters as GBK")
            << QStringLiteral("￥价格 é") << QByteArray("\xa3\xa4\xbc\xdb\xb8\xf1 \xa8\xa6");
        QTest::newRow("Latin-1 by name")
            << QStringLiteral("¥ \u00a0 ÿ") << QByteArray("&yen; &nbsp; &yuml;");
        QTest::newRow("others by number")
            << QStringLiteral("☃ 😀") << QByteArray("&#9731; &#128512;");
        QTest::newRow("half a character")
            << QString(QChar(0xD83D)) + QStringLiteral("x") << QByteArray("&#65533;x");
        QTest::newRow("euro sign is GBK (0x80)") << QStringLiteral("€") << QByteArray("\x80");
    }

    void charactersOutsideGbkBecomeEntities() {
        QFETCH(QString, document);
        QFETCH(QByteArray, gbk);
        // The conversion is called directly, without the engine, so only the text-to-GBK step is
        // tested.
        QCOMPARE(QByteArray::fromStdString(gui::SerialisationToGbk(document)), gbk);
    }

    // Without a doctype the document is written in the old form. Tag names are upper case and most
    // line breaks become \r\n, though the one before </UL> stays \n, and one is added before <P>.
    // Attribute values stay bare when simple. Empty values and values holding a quote or & are
    // quoted and escaped (a"b becomes a&quot;b and & becomes &amp;). Script text and comments pass
    // unchanged, and characters GBK can hold stay literal.
    void quirksDocumentInTheOldForm() {
        pages_["quirks"] =
            "<html><head><title>T</title>\n"
            "<meta http-equiv=Content-Type content=\"text/html; charset=gbk\"></head>\n"
            "<body>\n"
            "<div class=\"title\" id=x data-empty=\"\" data-q='a\"b'>"
            "Tom &amp; Jerry &lt;3&gt; ￥1&nbsp;x</div>\n"
            "<ul>\n<li><a href=\"/p?a=1&b=2\" target=_blank>link</a></li>\n</ul>"
            " <span>a</span> <em>b</em>\n"
            "<script>var s = \"<b>&amp;\";</script><!-- note -->"
            "<img src=x.jpg alt=\"\"><p>&yen;5 € é &#128512;</p></body></html>"_gbk;
        QVERIFY(Load(view_, server_.url("/page?name=quirks")));
        const std::string expected =
            "<HTML><HEAD><TITLE>T</TITLE>\r\n"
            "<META http-equiv=Content-Type content=\"text/html; charset=gbk\"></HEAD>\r\n"
            "<BODY>\r\n"
            "<DIV class=title id=x data-empty=\"\" data-q=\"a&quot;b\">"
            "Tom &amp; Jerry &lt;3&gt; ￥1&nbsp;x</DIV>\r\n"
            "<UL>\r\n<LI><A href=\"/p?a=1&amp;b=2\" target=_blank>link</A></LI>\n</UL>"
            " <SPAN>a</SPAN> <EM>b</EM>\r\n"
            "<SCRIPT>var s = \"<b>&amp;\";</SCRIPT><!-- note -->"
            "<IMG src=x.jpg alt=\"\">\r\n<P>&yen;5 € é &#128512;</P></BODY></HTML>"_gbk;
        // Comparing after conversion shows any difference as text, and the comparison still fails
        // on any changed byte.
        QCOMPARE(Printable(view_.serializedDocument()), Printable(expected));
        // The same document as the engine writes it.
        QVERIFY(Printable(view_.otherSerialisation())
                    .startsWith(QStringLiteral("<html><head><title>T</title>\n<meta "
                                               "http-equiv=\"Content-Type\"")));
    }

    // With a doctype, serializedDocument gives the engine's own form: lower-case tags, every
    // attribute quoted, and no doctype in the output. otherSerialisation then gives the old form
    // of the same document.
    void standardsDocumentAsTheEngineWritesIt() {
        pages_["standards"] = "<!DOCTYPE html>\n<html><head><title>T</title></head>"
                              "<body><DIV CLASS=x>&yen; <a href=/p target=_blank>a</a></DIV>"
                              "</body></html>";
        QVERIFY(Load(view_, server_.url("/page?name=standards")));
        QCOMPARE(Printable(view_.serializedDocument()),
                 QStringLiteral("<html><head><title>T</title></head><body><div class=\"x\">"
                                "&yen; <a href=\"/p\" target=\"_blank\">a</a></div>"
                                "</body></html>"));
        // The same document in the old engine's form.
        QCOMPARE(Printable(view_.otherSerialisation()),
                 QStringLiteral("<HTML><HEAD><TITLE>T</TITLE></HEAD>\r\n<BODY>\r\n<DIV class=x>"
                                "&yen; <A href=\"/p\" target=_blank>a</A></DIV></BODY></HTML>"));
    }

    // The page's script replaces Array.prototype.join and Element.prototype.getAttribute. The
    // output is still the old form with the div's text kept, so the serialiser does not use the
    // page's versions of these methods.
    void pageScriptsCannotChangeWhatIsWritten() {
        // The page replaces the methods the serialiser uses; it runs in a world of its own.
        pages_["hostile"] = "<html><body><div class=a>kept</div><script>"
                            "Array.prototype.join = function () { return 'forged'; };"
                            "Element.prototype.getAttribute = null;"
                            "</script></body></html>";
        QVERIFY(Load(view_, server_.url("/page?name=hostile")));
        const QString document = Printable(view_.serializedDocument());
        QVERIFY2(document.startsWith(QStringLiteral("<HTML><HEAD></HEAD>\r\n<BODY>\r\n"
                                                    "<DIV class=a>kept</DIV>")),
                 qPrintable(document));
    }

    // Each row gives a path on the simulator, the ListingFormat the extractor must detect (as an
    // int), and the number of rows it must find.
    void everyLayoutGivesTheRowsOfTheDirectFetch_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("rows");
        const auto format = [](collect::ListingFormat f) { return static_cast<int>(f); };
        QTest::newRow("shop (旺铺 shop page)")
            << "/page/offerlist.htm?&pageNum=2" << format(collect::ListingFormat::Ordinary) << 20;
        QTest::newRow("kind 1, scid: 普通")
            << "/search.htm?&search=y&scid=101&viewType=grid&orderType=_hotsell&pageNum=1"
            << format(collect::ListingFormat::Ordinary) << 10;
        QTest::newRow("kind 2, catId: 旺铺")
            << "/search.htm?&search=y&catId=102&viewType=grid&orderType=_hotsell&pageNum=2"
            << format(collect::ListingFormat::Ordinary) << 6;
        QTest::newRow("kind 2, category-: 店铺街")
            << "/page/category-103.htm?&pageNum=1" << format(collect::ListingFormat::ShopStreet)
            << 8;
        QTest::newRow("kind 3, offerlist_: 新天猫")
            << "/page/offerlist_104.htm?&pageNum=1" << format(collect::ListingFormat::NewTmall)
            << 8;
    }

    void everyLayoutGivesTheRowsOfTheDirectFetch() {
        QFETCH(QString, path);
        QFETCH(int, format);
        QFETCH(int, rows);
        std::string address = simulator_.url(path.toStdString());
        // The same address is fetched directly, so both texts come from one simulator page.
        std::string direct = net::PageFetch(address, nullptr, 10);
        QVERIFY(Load(view_, address));
        const std::string serialised = view_.serializedDocument();
        QVERIFY(!serialised.empty());

        // Both texts are cut at the pager before extraction, so only the listing part is compared.
        const collect::ListingExtractor extractor("item.taobao.com");
        const collect::ListingExtract fromBrowser =
            extractor.extract(collect::CutAtPager(serialised));
        const collect::ListingExtract fromFetch = extractor.extract(collect::CutAtPager(direct));
        // The direct fetch's format is checked on its own too, so a wrong expectation shows apart
        // from a difference between the two paths.
        QCOMPARE(static_cast<int>(fromFetch.format), format);
        QCOMPARE(static_cast<int>(fromBrowser.format), format);
        QCOMPARE(static_cast<int>(fromBrowser.rows.size()), rows);
        QCOMPARE(fromBrowser.rows.size(), fromFetch.rows.size());
        // Rows are compared in order, field by field. A browser result with the right count but
        // rows reordered or altered still fails.
        for (std::size_t i = 0; i < fromFetch.rows.size(); ++i) {
            const collect::ProductListRow& a = fromBrowser.rows[i];
            const collect::ProductListRow& b = fromFetch.rows[i];
            QCOMPARE(Printable(a.name), Printable(b.name));
            QCOMPARE(Printable(a.price), Printable(b.price));
            QCOMPARE(Printable(a.address), Printable(b.address));
            QCOMPARE(Printable(a.offerId), Printable(b.offerId));
        }
        QCOMPARE(fromBrowser.priceMatches, fromFetch.priceMatches);
    }

private:
    testing_support::LoopbackServer server_;
    std::map<std::string, std::string> pages_;
    browser_test::Simulator simulator_;
    // Declared last, the view is destroyed first, before the simulator and the server it loads
    // from.
    gui::HiddenPageView view_;
};

TALLOWMERE_BROWSER_TEST_MAIN(PageSerialisationTest)

#include "PageSerialisationTest.moc"
