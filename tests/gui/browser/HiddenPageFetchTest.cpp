// The collector's browser page fetch through the real hidden page loader: the security check
// waited out with its log lines, and every way a page can fail in the browser ending in the
// direct fetch.

#include "BrowserTestSupport.h"

#include "collect/Collector.h"
#include "collect/ListingExtractor.h"
#include "collect/NetPageSource.h"
#include "gui/QtEventPump.h"
#include "gui/browser/HiddenPageView.h"
#include "text/Gbk.h"

#include "collect/CollectTestHost.h"

#include <QObject>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>

#include <algorithm>
#include <csignal>
#include <memory>

namespace {

// The program's direct fetch, with a record of the addresses it was asked for.
class RecordingNetSource : public collect::PageSource {
public:
    std::optional<std::string> productPage(const std::string& address, net::EventPump* pump,
                                           net::Cancellation* cancellation) override {
        return net_.productPage(address, pump, cancellation);
    }
    std::string listingPage(std::string& address, net::EventPump* pump,
                            net::Cancellation* cancellation) override {
        listingRequests.push_back(address);
        return net_.listingPage(address, pump, cancellation);
    }
    std::vector<std::string> listingRequests;

private:
    collect::NetPageSource net_{2, 2};
};

const char* const kLockLine = "  线程：1  淘宝锁定，请换账号登陆或换IP或稍后再试！\r\n";

std::size_t RowsOf(const std::string& page) {
    const collect::ListingExtractor extractor("item.taobao.com");
    return extractor.extract(collect::CutAtPager(page)).rows.size();
}

} // namespace

class HiddenPageFetchTest : public QObject {
    Q_OBJECT

private:
    struct Run {
        collect::ProductList list;
        collect::testing::RecordingLog log;
        RecordingNetSource pages;
        gui::QtEventPump pump;
        std::unique_ptr<collect::Collector> collector;

        Run(gui::HiddenPageView& view, const std::string& securityHost, collect::BrowserWait wait) {
            settings::ServerSettings server;
            server.securityHost = securityHost;
            collector = std::make_unique<collect::Collector>(
                list, collect::CollectHost{log, pages, &pump, &view, nullptr}, server, wait);
        }
        int lockLines() const {
            return static_cast<int>(std::count(log.lines.begin(), log.lines.end(), kLockLine));
        }
    };

private slots:
    void initTestCase() { view_.show(); }

    void securityCheckIsWaitedOut() {
        // Cycles of half a second, at most eight seconds; the check lets the browser through
        // after a second and a half.
        Run run(view_, simulator_.localhostPort(), {100, 5, 3, 16});
        const std::string page =
            run.collector->browserPageFetch(simulator_.url("/gated/offerlist.htm"));
        QVERIFY2(run.lockLines() >= 1, "the lock line while the check page shows");
        QCOMPARE(run.log.lines.size(), static_cast<std::size_t>(run.lockLines()));
        QVERIFY(run.pages.listingRequests.empty());
        QCOMPARE(RowsOf(page), std::size_t{8});
        QVERIFY(view_.location().find("/gated/offerlist.htm") != std::string::npos);
    }

    void failuresFallBackToTheDirectFetch_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("directRows");
        QTest::newRow("nothing listens") << "http://127.0.0.1:1/page/offerlist.htm" << 0;
        QTest::newRow("redirects for ever") << "SIM/fault/redirect-loop.htm?n=0" << 0;
        QTest::newRow("never completes") << "SIM/fault/never-complete.htm" << 0;
        QTest::newRow("not a web address") << "file:///etc/passwd" << 0;
    }

    void failuresFallBackToTheDirectFetch() {
        QFETCH(QString, address);
        QFETCH(int, directRows);
        const std::string target = address.startsWith("SIM")
                                       ? simulator_.url(address.mid(3).toStdString())
                                       : address.toStdString();
        // Short cycles: at most about two seconds in the browser.
        Run run(view_, simulator_.localhostPort(), {20, 5, 3, 16});
        const std::string page = run.collector->browserPageFetch(target);
        QCOMPARE(run.pages.listingRequests.size(), std::size_t{1});
        QCOMPARE(RowsOf(page), static_cast<std::size_t>(directRows));
        QVERIFY(view_.serializedDocument().empty());
        QCOMPARE(run.lockLines(), 0);
    }

    void pageOfFiveMegabytesWithinTheCycles() {
        // The browser may finish it within the short cycles, or not; either way the page's rows
        // arrive and the wait stays bounded.
        view_.setSerialisationTimeout(std::chrono::seconds(1));
        Run run(view_, simulator_.localhostPort(), {20, 5, 3, 16});
        const std::string page =
            run.collector->browserPageFetch(simulator_.url("/page/offerlist_106.htm?&pageNum=1"));
        view_.setSerialisationTimeout(std::chrono::seconds(5));
        QCOMPARE(RowsOf(page), std::size_t{60});
        QVERIFY(run.pages.listingRequests.size() <= 1);
    }

    void pageProcessCrashYieldsNothingAndTheProgramGoesOn() {
        const std::string listing = simulator_.url("/page/offerlist_101.htm");
        view_.navigate(listing);
        QTRY_VERIFY_WITH_TIMEOUT(view_.documentComplete() && !view_.busy(), 10000);
        const qint64 pid = view_.page()->renderProcessPid();
        QVERIFY(pid > 0);
        QSignalSpy ended(view_.page(), &QWebEnginePage::renderProcessTerminated);
        QCOMPARE(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
        QVERIFY(ended.wait(5000));
        QVERIFY(view_.documentComplete());
        QVERIFY(view_.serializedDocument().empty());

        // The next load starts a new page process.
        Run run(view_, simulator_.localhostPort(), {20, 5, 3, 16});
        const std::string page = run.collector->browserPageFetch(listing);
        QVERIFY(run.pages.listingRequests.empty());
        QCOMPARE(RowsOf(page), std::size_t{10});
    }

    void replacedPageIsStoppedAndFreedAtOnce() {
        // A page still loading when the next load comes is not left to a later deletion, which
        // the collection's nested event loops would hold off until the whole collection ends.
        gui::HiddenPageView view;
        view.navigate(simulator_.url("/fault/never-complete.htm"));
        QVERIFY(view.page() != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(view.page()->renderProcessPid() > 0, 10000);
        const QPointer<QWebEnginePage> hung = view.page();
        view.navigate(simulator_.url("/page/offerlist_101.htm"));
        QVERIFY(hung.isNull());
        QTRY_VERIFY_WITH_TIMEOUT(view.documentComplete() && !view.busy(), 10000);
        QCOMPARE(RowsOf(view.serializedDocument()), std::size_t{10});

        // At the end of a collection the page goes; the next load makes a new one.
        view.release();
        QVERIFY(view.page() == nullptr);
        QVERIFY(view.documentComplete() && !view.busy());
        QVERIFY(view.serializedDocument().empty());
        QVERIFY(view.location().empty());
    }

    void scriptThatNeverEndsYieldsNothing() {
        // A view of its own on a site of its own ("localhost"): the page's process hangs.
        gui::HiddenPageView view;
        view.show();
        view.setSerialisationTimeout(std::chrono::milliseconds(300));
        Run run(view, "sec.example.test", {20, 5, 3, 16});
        const std::string address =
            "http://" + simulator_.localhostPort() + "/fault/endless-script.htm";
        const std::string page = run.collector->browserPageFetch(address);
        QCOMPARE(run.pages.listingRequests.size(), std::size_t{1});
        QCOMPARE(RowsOf(page), std::size_t{6}); // the direct fetch's page
        if (const qint64 pid = view.page()->renderProcessPid(); pid > 0)
            ::kill(static_cast<pid_t>(pid), SIGKILL);
    }

private:
    browser_test::Simulator simulator_;
    gui::HiddenPageView view_;
};

TALLOWMERE_BROWSER_TEST_MAIN(HiddenPageFetchTest)

#include "HiddenPageFetchTest.moc"
