// Shops and categories collected through the hidden page loader read as the direct fetch reads
// them: every layout, with or without a doctype, and empty categories give the same log lines
// (the product and page counts included) and the same rows.

#include "BrowserTestSupport.h"

#include "collect/Collector.h"
#include "collect/NetPageSource.h"
#include "gui/QtEventPump.h"
#include "gui/browser/HiddenPageView.h"
#include "simulator/MarketPages.h"
#include "text/Gbk.h"

#include "collect/CollectTestHost.h"

#include <QObject>
#include <QTest>

#include <memory>
#include <vector>

Q_DECLARE_METATYPE(simulator::PageLayout)
Q_DECLARE_METATYPE(simulator::Doctype)

namespace {

using simulator::Doctype;
using simulator::PageLayout;

// The log lines and the rows of one collection, as UTF-8.
struct Outcome {
    std::vector<std::string> lines;
    std::vector<std::string> rows;
};

QString Printable(const std::vector<std::string>& lines) {
    QStringList out;
    for (const std::string& line : lines)
        out.append(QString::fromStdString(line));
    return out.join(QLatin1Char('|'));
}

} // namespace

class ListingThroughBrowserTest : public QObject {
    Q_OBJECT

private:
    // A shop and its categories in one layout, each page with or without a doctype.
    std::string startShop(PageLayout layout, Doctype doctype) {
        simulator::MarketPagesOptions options;
        options.shopLayout = layout;
        options.shopProducts = 7;
        options.shopPageSize = 5;
        options.shopDoctype = doctype;
        options.categories.clear();
        for (const auto& [key, products] : {std::pair{"21", 7}, std::pair{"20", 0}}) {
            simulator::MarketCategory category;
            category.key = key;
            category.layout = layout;
            category.products = products;
            category.pageSize = 5;
            category.doctype = doctype;
            options.categories.push_back(category);
        }
        auto server = std::make_unique<testing_support::LoopbackServer>();
        simulator::RegisterMarketPages(server->server(), options);
        browser_test::ShortKeepAlive(*server);
        server->start();
        servers_.push_back(std::move(server));
        return servers_.back()->url("");
    }

    Outcome collect(collect::CollectionMode mode, const std::string& address, bool browser) {
        collect::ProductList list;
        collect::testing::RecordingLog log;
        collect::NetPageSource pages(2, 5);
        gui::QtEventPump pump;
        settings::ServerSettings server;
        server.securityHost = "sec.example.test";
        // Cycles of a tenth of a second, done after the first once the page is in.
        collect::Collector collector(list, {log, pages, &pump, browser ? &view_ : nullptr, nullptr},
                                     server, {20, 5, 1, 16});
        collector.addToList(mode, address);
        Outcome outcome;
        outcome.lines = log.lines;
        for (std::size_t i = 0; i < list.count(); ++i) {
            std::string row;
            for (int column = 0; column < 4; ++column)
                row += text::GbkToUtf8(list.cell(i, column)) + "|";
            outcome.rows.push_back(row);
        }
        return outcome;
    }

private slots:
    void everyLayoutListsThroughTheBrowserWhatTheDirectFetchLists_data() {
        QTest::addColumn<PageLayout>("layout");
        QTest::addColumn<Doctype>("doctype");
        const std::pair<const char*, PageLayout> layouts[] = {{"普通", PageLayout::Ordinary},
                                                              {"旺铺", PageLayout::Wangpu},
                                                              {"店铺街", PageLayout::ShopStreet},
                                                              {"新天猫", PageLayout::NewTmall}};
        for (const auto& [name, layout] : layouts) {
            const bool oldPages = layout == PageLayout::Ordinary || layout == PageLayout::Wangpu;
            QTest::addRow("%s, as its pages come", name) << layout << Doctype::AsLayout;
            QTest::addRow("%s, %s a doctype", name, oldPages ? "with" : "without")
                << layout << (oldPages ? Doctype::With : Doctype::Without);
        }
    }

    void everyLayoutListsThroughTheBrowserWhatTheDirectFetchLists() {
        QFETCH(PageLayout, layout);
        QFETCH(Doctype, doctype);
        const std::string site = startShop(layout, doctype);
        const struct {
            collect::CollectionMode mode;
            std::string address;
            std::size_t rows;
        } collections[] = {
            {collect::CollectionMode::Shop, site + "/", 7},
            {collect::CollectionMode::List, site + "/page/offerlist_21.htm", 7},
            {collect::CollectionMode::List, site + "/page/offerlist_20.htm", 0},
        };
        for (const auto& c : collections) {
            const Outcome direct = collect(c.mode, c.address, false);
            const Outcome browsed = collect(c.mode, c.address, true);
            QCOMPARE(Printable(browsed.lines), Printable(direct.lines));
            QCOMPARE(browsed.rows, direct.rows);
            QVERIFY2(view_.page() == nullptr, "the page is given back after the collection");
            // 新天猫 items without "&" after the identifier are not listed, by either.
            if (layout != PageLayout::NewTmall)
                QCOMPARE(direct.rows.size(), c.rows);
        }
    }

    void countLineAndEmptyCategoryThroughTheBrowser() {
        // The 旺铺 shop's count, which its pages write with quotes the browser drops; the
        // empty 店铺街 category, whose count marker holds an end tag the browser drops.
        const std::string wangpu = startShop(PageLayout::Wangpu, Doctype::AsLayout);
        QCOMPARE(collect(collect::CollectionMode::Shop, wangpu + "/", true).lines.front(),
                 std::string("  共搜索到：7 个商品\r\n"));
        const std::string street = startShop(PageLayout::ShopStreet, Doctype::AsLayout);
        QCOMPARE(
            collect(collect::CollectionMode::List, street + "/page/offerlist_20.htm", true).lines,
            (std::vector<std::string>{"  共搜索到：0 个商品\r\n", "  该分类未识别到宝贝！\r\n"}));
    }

    void cleanup() { servers_.clear(); }

private:
    gui::HiddenPageView view_;
    std::vector<std::unique_ptr<testing_support::LoopbackServer>> servers_;
};

TALLOWMERE_BROWSER_TEST_MAIN(ListingThroughBrowserTest)

#include "ListingThroughBrowserTest.moc"
