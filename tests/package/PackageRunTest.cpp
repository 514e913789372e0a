#include "package/PackageRun.h"
#include "package/GatewayAnswer.h"
#include "simulator/Catalogue.h"
#include "simulator/Marketplace.h"
#include "simulator/RoundTripRelay.h"
#include "support/LoopbackServer.h"
#include "support/RunTestHost.h"
#include "support/TempDir.h"
#include "text/Digest.h"
#include "text/Gbk.h"
#include "text/TextOps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

using namespace package;
using namespace text::literals;
using namespace std::chrono_literals;
using testing_support::RunTestHost;

namespace {

// Records what the list tells its observers.
class ListEvents : public collect::ProductListObserver {
public:
    void rowsAppended(std::size_t first, std::size_t count) override {
        events.push_back("append " + std::to_string(first) + "+" + std::to_string(count));
    }
    void rowsRemoved(std::size_t first, std::size_t last) override {
        events.push_back("remove " + std::to_string(first) + "-" + std::to_string(last));
    }
    void selectionChanged(std::size_t row) override {
        events.push_back("select " + std::to_string(row));
    }
    std::vector<std::string> events;
};

// A run against the marketplace simulator on loopback, with products "6100000000NN". The host
// answers on its own event thread, like a user-interface thread: the run is started, paused,
// stopped and released there, and the list lives there.
class PackageRunTest : public ::testing::Test {
protected:
    void startMarketplace(simulator::MarketplaceOptions options = {}) {
        credentials_.clear();
        for (const simulator::Credential& c : options.credentials)
            credentials_.push_back({c.appKey, c.appSecret});
        marketplace_ = std::make_unique<simulator::Marketplace>(std::move(options));
        marketplace_->registerRoutes(server_.server());
        server_.start();
        setPath(dir_.file("goods.csv"));
    }
    void TearDown() override {
        if (run_)
            host_->onHost([this] { run_.reset(); });
        if (marketplace_)
            marketplace_->releaseHangingAnswers();
        server_.stop(); // no handler may outlive the marketplace it reads
        EXPECT_EQ(host_->callsOffTheEventThread(), 0);
        EXPECT_TRUE(WaitForPackageWorkers(5s));
    }
    void setPath(const std::string& path) {
        settings_->update([&](RunSettingsValues& values) {
            values.packagePath = path;
            values.pictureFolder = dir_.file("goods");
        });
    }
    RunConfig config(int fetchTimeoutSeconds = 5) {
        RunConfig c;
        c.credentials = credentials_;
        c.gatewayHost = server_.hostPort();
        c.fetchTimeoutSeconds = fetchTimeoutSeconds;
        c.pictureTimeoutSeconds = 5;
        return c;
    }
    void addProducts(int count, int first = 1) {
        host_->onHost([&] {
            for (int i = first; i < first + count; ++i) {
                const std::string id =
                    "6100000000" + std::string(i < 10 ? "0" : "") + std::to_string(i);
                host_->list.append({"product " + id, "", "http://detail.1688.com/offer/" + id, id});
            }
        });
    }
    void makeRun(RunConfig c) {
        host_->onHost(
            [&] { run_ = std::make_unique<PackageRun>(host_->list, *host_, settings_, c); });
    }
    bool start() {
        return host_->onHost([this] { return run_->start(); });
    }
    void stop() {
        host_->onHost([this] { run_->stop(); });
    }
    bool waitForEnd(int runs = 1) { return host_->waitForRunsEnded(runs, 20s); }
    std::size_t listCount() {
        return host_->onHost([this] { return host_->list.count(); });
    }
    std::vector<std::string> keysSeen() {
        std::vector<std::string> keys;
        for (const auto& request : marketplace_->gatewayRequests())
            keys.push_back(request.appKey);
        return keys;
    }
    static int CountLines(const std::vector<std::string>& lines, const std::string& part) {
        int count = 0;
        for (const std::string& line : lines)
            count += line.find(part) != std::string::npos;
        return count;
    }

    testing_support::TempDir dir_;
    testing_support::LoopbackServer server_;
    std::unique_ptr<simulator::Marketplace> marketplace_;
    ApiCredentialList credentials_;
    std::unique_ptr<RunTestHost> host_ = std::make_unique<RunTestHost>();
    std::shared_ptr<RunSettings> settings_ = std::make_shared<RunSettings>();
    std::unique_ptr<PackageRun> run_; // lives on the host's thread
};

TEST_F(PackageRunTest, ARunWritesEveryGoodProductAndKeepsTheFailedOnes) {
    simulator::MarketplaceOptions options;
    options.failingOffers = {"610000000003"};
    startMarketplace(options);
    addProducts(4);
    // Rows without an identifier are dropped before the run; a row the user had selected
    // before the run is not removed unless it produced a package row.
    ListEvents events;
    host_->onHost([&] {
        host_->list.append({"no id", "", "http://x/", ""});
        host_->list.select(2);
        host_->list.addObserver(&events);
    });
    makeRun(config());
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitForEnd());

    const auto completion = host_->completion();
    ASSERT_TRUE(completion.has_value());
    EXPECT_EQ(completion->productTotal, 4);
    EXPECT_EQ(completion->rowCount, 3);
    EXPECT_EQ(completion->failedCount, 1);
    EXPECT_TRUE(completion->packageWritten);
    EXPECT_EQ(host_->onHost([&] {
        return host_->list.rows().size() == 1 && host_->list.cell(0, 3) == "610000000003";
    }),
              true);
    EXPECT_TRUE(std::filesystem::exists(dir_.file("goods.csv")));
    EXPECT_TRUE(std::filesystem::is_directory(dir_.file("goods")));
    EXPECT_FALSE(host_->onHost([this] { return run_->isRunning(); }));

    // The list told its observers of the removal at start, the run's marks and its removals.
    host_->onHost([&] { host_->list.removeObserver(&events); });
    ASSERT_FALSE(events.events.empty());
    EXPECT_EQ(events.events.front(), "remove 4-4");
    EXPECT_EQ(std::count_if(events.events.begin(), events.events.end(),
                            [](const std::string& e) { return e.rfind("select ", 0) == 0; }),
              3); // rows 0, 1 and 3; row 2 (the failed product) was selected by the user
    const std::vector<std::string> removals = {events.events.end() - 2, events.events.end()};
    EXPECT_EQ(removals, (std::vector<std::string>{"remove 3-3", "remove 0-1"}));

    const auto lines = host_->lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.front().find("  去除空ID宝贝【实际宝贝数量为4  个宝贝】\r\n"_gbk),
              std::string::npos);
    // The failed product gets the cause of its failure instead of the lines of success.
    EXPECT_EQ(CountLines(lines, " 个宝贝 下载完成！\r\n"_gbk), 3);
    EXPECT_EQ(
        CountLines(lines, "  第：3/4 个宝贝 失败：接口报错（500_002 Offer not found）\r\n"_gbk), 1);
    EXPECT_EQ(CountLines(lines, "  失败原因：接口报错 1 个宝贝。"_gbk), 1);
    EXPECT_EQ(CountLines(lines, "/4 个宝贝 下载完成！成功： 3 失败：1 正在写文件...\r\n"_gbk), 1);
    EXPECT_EQ(CountLines(lines, " 文件写成功！\r\n"_gbk), 1);
    // Each worker's lines for its product come in order.
    for (int m : {1, 2, 4}) {
        const std::string product = std::to_string(m) + "/4";
        std::vector<std::string> steps = {
            "  开始下载 第："_gbk + product, "  开始获取 第："_gbk + product + " 个宝贝   基本"_gbk,
            "  获取成功 第："_gbk + product, "  成功获取 第："_gbk + product,
            " 第："_gbk + product + " 个宝贝 下载完成！\r\n"_gbk};
        std::size_t next = 0;
        for (const std::string& line : lines)
            if (next < steps.size() && line.find(steps[next]) != std::string::npos)
                ++next;
        EXPECT_EQ(next, steps.size()) << "product " << m;
    }
    const std::vector<RunControls> expected = {RunControls::Running, RunControls::Idle};
    EXPECT_EQ(host_->controls(), expected);
    const auto progress = host_->progress();
    ASSERT_EQ(progress.size(), 4u);
    EXPECT_EQ(progress.back().productsDone, 4);
    EXPECT_EQ(progress.back().productTotal, 4);
    EXPECT_EQ(progress.back().rowCount, 3);
}

// The catalogue takes every product the run fetched, good or not, and changes nothing of the
// run: the same rows and as many log lines as a run without it.
TEST_F(PackageRunTest, EveryFetchedProductIsRecordedAndTheRunIsUnchanged) {
    simulator::MarketplaceOptions options;
    options.failingOffers = {"610000000003"};
    startMarketplace(options);
    addProducts(4);
    makeRun(config());
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitForEnd());
    const std::size_t linesWithout = host_->lines().size();
    const int rowsWithout = host_->completion()->rowCount;

    std::mutex recordedMutex;
    std::map<std::string, catalogue::CatalogueEntry> recorded;
    auto recorder = catalogue::CatalogueRecorder::Start(
        dir_.file("catalogue.sqlite"), [](const std::string& notice) { ADD_FAILURE() << notice; });
    recorder->setObserver([&](const catalogue::CatalogueEntry& entry) {
        std::lock_guard lock(recordedMutex);
        recorded[entry.offerId] = entry;
    });
    host_->onHost([&] {
        host_->list.clear();
        run_.reset();
    });
    addProducts(4);
    RunConfig c = config();
    c.catalogue = recorder;
    c.sourceOperation = "offer.get";
    makeRun(c);
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitForEnd(2));
    ASSERT_TRUE(recorder->flush(5s));
    EXPECT_EQ(host_->completion()->rowCount, rowsWithout);
    EXPECT_EQ(host_->lines().size(), 2 * linesWithout);

    std::lock_guard lock(recordedMutex);
    ASSERT_EQ(recorded.size(), 4u);
    const catalogue::CatalogueEntry& missing = recorded["610000000003"];
    EXPECT_EQ(missing.status, catalogue::FetchStatus::Missing);
    EXPECT_EQ(missing.cause, "500_002 Offer not found");
    const catalogue::CatalogueEntry& good = recorded["610000000001"];
    EXPECT_EQ(good.status, catalogue::FetchStatus::Listed);
    EXPECT_EQ(good.price, "19.90");
    EXPECT_EQ(good.priceRanges, "1:12.50;100:11.00;");
    EXPECT_EQ(good.amountOnSale, "80");
    EXPECT_EQ(good.subject.empty(), false);
    EXPECT_EQ(good.packagePath, dir_.file("goods.csv"));
    EXPECT_EQ(good.descriptionDigest.size(), 32u);
    ASSERT_FALSE(good.skus.empty());
    EXPECT_EQ(good.skus[0].specId.rfind("610000000001-", 0), 0u);
    EXPECT_EQ(good.skus[0].stock, "120");
    ASSERT_EQ(good.pictures.size(), 2u);
    EXPECT_EQ(good.pictures[0].digest,
              text::Md5Hex(simulator::PictureBytes("main-610000000001-1.jpg")));
    EXPECT_EQ(good.pictures[1].address.substr(good.pictures[1].address.size() - 23),
              "main-610000000001-2.png");
}

TEST_F(PackageRunTest, TheListingRulesReachTheRowsAndAChangedTitleIsLogged) {
    startMarketplace();
    addProducts(2);
    settings_->update([](RunSettingsValues& values) {
        values.rules.price = {"2", "0", rules::PriceRounding::Nine};
        values.rules.title.words = {{"特价"_gbk, ""}};
        values.rules.title.prefix = "【店】"_gbk;
    });
    makeRun(config());
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitForEnd());

    const std::string file = testing_support::ReadFileBytes(dir_.file("goods.csv"));
    const auto lines = host_->lines();
    for (int m = 1; m <= 2; ++m) {
        const std::string id = "61000000000" + std::to_string(m);
        const std::string old = "模拟宝贝 "_gbk + id + " \"保温杯\" 水壶 特价 包邮【新款】 "_gbk;
        // The removed word takes one of its spaces along: no double space.
        const std::string retitled =
            "【店】模拟宝贝 "_gbk + id + " \"保温杯\" 水壶 包邮【新款】 "_gbk;
        // The retail price 19.90 × 2, up to the next .90; the title as the rules made it.
        EXPECT_NE(file.find("\"" + text::ReplaceAll(retitled, "\"", "\"\"") +
                            "\",,\"\",1,\"\",\"\",1,39.90,0,"),
                  std::string::npos)
            << "product " << m;
        // One line with both titles, among the product's own lines.
        const std::string product = std::to_string(m) + "/2";
        const std::vector<std::string> steps = {"  获取成功 第："_gbk + product,
                                                "  第："_gbk + product +
                                                    " 个宝贝   标题按规则修改：原标题："_gbk + old +
                                                    "  新标题："_gbk + retitled + "\r\n",
                                                "  成功获取 第："_gbk + product};
        std::size_t next = 0;
        for (const std::string& line : lines)
            if (next < steps.size() && line.find(steps[next]) != std::string::npos)
                ++next;
        EXPECT_EQ(next, steps.size()) << "product " << m;
    }
    EXPECT_EQ(CountLines(lines, "标题按规则修改"_gbk), 2);
}

TEST_F(PackageRunTest, StartChecksTheListAndThePath) {
    startMarketplace();
    makeRun(config());
    EXPECT_FALSE(start()); // an empty list does nothing, without a message
    EXPECT_TRUE(host_->messages().empty());

    addProducts(1);
    setPath("");
    EXPECT_FALSE(start());
    ASSERT_EQ(host_->messages().size(), 1u);
    EXPECT_EQ(host_->messages()[0], "提示|请检查保存的文件名是否正确！"_gbk);

    setPath(dir_.file("goods.csv"));
    host_->onHost([&] {
        for (int i = 0; i < 1000; ++i)
            host_->list.append({"p", "", "", "1"});
    });
    EXPECT_FALSE(start()); // 1001 rows
    EXPECT_EQ(host_->messages().back(),
              "提示|每次采集数量不超过1000个，如超过，请按帮助拆分为几次分别采集！"_gbk);
    EXPECT_TRUE(host_->lines().empty());

    host_->onHost([&] { host_->list.removeRow(0); }); // exactly 1000 rows start a run
    ASSERT_TRUE(start());
    stop();
    EXPECT_EQ(listCount(), 1000u);
}

TEST_F(PackageRunTest, CredentialsRotatePerWorkerAndRetriesGiveUpAfterEveryKey) {
    simulator::MarketplaceOptions options;
    options.failingKeys = {"7100231", "7100232"};
    options.failingOffers = {"610000000002"};
    startMarketplace(options);
    addProducts(2);
    RunConfig c = config();
    c.workerCount = 1; // one worker takes both products, so the order of keys is exact
    makeRun(c);
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitForEnd());

    // Product 1: keys 1 and 2 fail, key 3 answers. Product 2 fails with every key: it costs
    // N + 1 requests, counting on from the cursor (1, 2, 3, 1).
    const std::vector<std::string> expected = {"7100231", "7100232", "7100233", "7100231",
                                               "7100232", "7100233", "7100231"};
    EXPECT_EQ(keysSeen(), expected);
    for (const auto& request : marketplace_->gatewayRequests())
        EXPECT_TRUE(request.signatureValid) << request.appKey;
    const auto lines = host_->lines();
    EXPECT_EQ(CountLines(lines, "线程：1  第1个宝贝下载失败！正在重试！\r\n"_gbk), 2);
    EXPECT_EQ(CountLines(lines, "线程：1  第2个宝贝下载失败！正在重试！\r\n"_gbk), 3);
    EXPECT_EQ(CountLines(lines, "线程：1  第2个宝贝下载失败！####################"
                                "请联系工具开始页下方的在线客服！\r\n"_gbk),
              1);
    ASSERT_TRUE(host_->completion().has_value());
    EXPECT_EQ(host_->completion()->rowCount, 1);
}

// An app that has not been given the offer interface yet: when every answer of the run was
// that refusal, the log says once what the user has to do.
TEST_F(PackageRunTest, ARunRefusedForWantOfPermissionSaysWhatToDo) {
    simulator::MarketplaceOptions options;
    options.aclDeclinedKeys = {"7100231", "7100232", "7100233"};
    startMarketplace(options);
    addProducts(3);
    makeRun(config());
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(CountLines(host_->lines(), AclRefusalAdvice()), 1);
    ASSERT_TRUE(host_->completion().has_value());
    EXPECT_EQ(host_->completion()->rowCount, 0);
}

// A run uses the keys it is started with: a key added after a refused run serves the next run
// of the same controller, as the window's runs follow one another.
TEST_F(PackageRunTest, AKeyAddedAfterARunServesTheNextRun) {
    simulator::MarketplaceOptions options;
    options.aclDeclinedKeys = {"7100231"};
    startMarketplace(options);
    addProducts(1);
    RunConfig first = config();
    first.credentials = {credentials_[0]};
    makeRun(first);
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitForEnd());
    ASSERT_TRUE(host_->completion().has_value());
    EXPECT_EQ(host_->completion()->rowCount, 0);

    RunConfig second = first;
    second.credentials.push_back(credentials_[1]);
    ASSERT_TRUE(host_->onHost([&] { return run_->start(second); }));
    ASSERT_TRUE(waitForEnd(2));
    EXPECT_EQ(host_->completion()->rowCount, 1);
    EXPECT_EQ(keysSeen().back(), "7100232");
}

// One app refused among others that answer: the run goes on with the others, and says nothing
// of permissions.
TEST_F(PackageRunTest, ARefusalAmongGoodAnswersSaysNothingOfPermission) {
    simulator::MarketplaceOptions options;
    options.aclDeclinedKeys = {"7100231"};
    startMarketplace(options);
    addProducts(3);
    makeRun(config());
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(CountLines(host_->lines(), AclRefusalAdvice()), 0);
    ASSERT_TRUE(host_->completion().has_value());
    EXPECT_EQ(host_->completion()->rowCount, 3);
}

TEST_F(PackageRunTest, AStopDuringAnAnswerThatNeverComesEndsEveryWorkerAtOnce) {
    simulator::MarketplaceOptions options;
    options.hangingOffers = {"610000000001", "610000000002", "610000000003", "610000000004",
                             "610000000005"};
    startMarketplace(options);
    addProducts(20);
    makeRun(config(60)); // the requests would hang for a minute
    ASSERT_TRUE(start());
    ASSERT_TRUE(host_->waitForLine("  开始下载 第：5/20"_gbk, 5s));
    const std::size_t linesAtStop = host_->onHost([this] {
        run_->stop();
        EXPECT_FALSE(run_->isRunning());
        return host_->lines().size();
    });
    // The hanging requests were aborted: every worker has left long before any time-out.
    EXPECT_TRUE(WaitForPackageWorkers(2s));
    host_->drain();

    EXPECT_FALSE(host_->completion().has_value());
    EXPECT_FALSE(std::filesystem::exists(dir_.file("goods.csv")));
    EXPECT_EQ(listCount(), 20u);
    EXPECT_TRUE(host_->onHost([this] { return host_->list.selectedRows().empty(); }));
    EXPECT_EQ(host_->lines().size(), linesAtStop); // nothing of a stopped run arrives
    const std::vector<RunControls> expected = {RunControls::Running, RunControls::Idle};
    EXPECT_EQ(host_->controls(), expected);

    // The next run gets its own state: the stopped workers cannot add to it. The hanging
    // answers go first, so that the simulator's threads are free to serve it.
    marketplace_->releaseHangingAnswers();
    host_->onHost([this] { host_->list.clear(); });
    addProducts(2, 30);
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitForEnd());
    ASSERT_TRUE(host_->completion().has_value());
    EXPECT_EQ(host_->completion()->productTotal, 2);
    EXPECT_EQ(host_->completion()->rowCount, 2);
    EXPECT_EQ(listCount(), 0u);
}

TEST_F(PackageRunTest, CompletionCountsAreTheRunningCountsOrThoseOfTheLastRunThatEnded) {
    simulator::MarketplaceOptions options;
    options.failingOffers = {"610000000012"};
    options.hangingOffers = {"610000000013"};
    startMarketplace(options);
    makeRun(config(60)); // the hanging request would wait for a minute
    const auto counts = [this] {
        return host_->onHost([this] { return run_->completionCounts(); });
    };
    EXPECT_EQ(counts().productTotal, 0); // before any run

    addProducts(2);
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitForEnd());
    const CompletionCounts first = counts();
    EXPECT_EQ(first.productTotal, 2);
    EXPECT_EQ(first.rowCount, 2);
    EXPECT_TRUE(first.finished);
    EXPECT_TRUE(first.packageWritten);

    // Five products: three rows, one refused, one whose answer does not come.
    host_->onHost([this] { host_->list.clear(); });
    addProducts(5, 10);
    ASSERT_TRUE(start());
    CompletionCounts running;
    for (int i = 0; i < 500 && running.rowCount + running.failedCount < 4; ++i) {
        running = counts();
        if (running.rowCount + running.failedCount < 4)
            std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(running.productTotal, 5);
    EXPECT_EQ(running.rowCount, 3);
    EXPECT_EQ(running.failedCount, 1);
    EXPECT_FALSE(running.finished);
    EXPECT_FALSE(running.packageWritten);
    // The failures counted are products that ended without a row, never a difference of counts
    // taken at different moments.
    for (const RunProgress& p : host_->progress()) {
        EXPECT_GE(p.failedCount, 0);
        EXPECT_LE(p.failedCount, 1);
    }

    // A stopped run leaves no counts: the window shows the last run that ended.
    stop();
    EXPECT_EQ(counts().productTotal, 2);
    EXPECT_EQ(counts().rowCount, 2);
    EXPECT_TRUE(counts().finished);
}

TEST_F(PackageRunTest, PauseHoldsEveryWorkerUntilContinue) {
    simulator::MarketplaceOptions options;
    options.latencyMs = 50;
    startMarketplace(options);
    addProducts(8);
    makeRun(config());
    EXPECT_EQ(run_->pauseCaption(), "暂停"_gbk);
    ASSERT_TRUE(start());
    host_->onHost([this] { run_->pauseOrContinue(); });
    EXPECT_EQ(run_->pauseCaption(), "继续"_gbk);

    // Requests under way finish; then every worker waits at its next safe point.
    bool allHeld = false;
    for (int i = 0; i < 500 && !allHeld; ++i) {
        allHeld = host_->onHost([this] { return run_->heldWorkers(); }) == 5;
        if (!allHeld)
            std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(allHeld);
    const std::size_t requestsWhilePaused = marketplace_->gatewayRequests().size();
    EXPECT_LT(requestsWhilePaused, 8u);
    EXPECT_FALSE(host_->completion().has_value());
    EXPECT_TRUE(host_->onHost([this] { return run_->isRunning(); }));

    host_->onHost([this] { run_->pauseOrContinue(); });
    EXPECT_EQ(run_->pauseCaption(), "暂停"_gbk);
    ASSERT_TRUE(waitForEnd());
    ASSERT_TRUE(host_->completion().has_value());
    EXPECT_EQ(host_->completion()->rowCount, 8);
}

TEST_F(PackageRunTest, APackageThatCannotBeWrittenLeavesEveryRowAndSaysSo) {
    startMarketplace();
    addProducts(2);
    // A folder stands where the package file should go.
    std::filesystem::create_directory(dir_.file("taken.csv"));
    setPath(dir_.file("taken.csv"));
    makeRun(config());
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitForEnd());

    const auto completion = host_->completion();
    ASSERT_TRUE(completion.has_value());
    EXPECT_FALSE(completion->packageWritten);
    EXPECT_EQ(completion->rowCount, 0);
    EXPECT_EQ(completion->failedCount, 2);
    EXPECT_EQ(listCount(), 2u);
    const auto lines = host_->lines();
    EXPECT_EQ(CountLines(lines, " 文件写成功！"_gbk), 0);
    EXPECT_EQ(CountLines(lines, " 文件写失败！"_gbk), 1);
}

// A run killed while writing pictures leaves temporary files; the next run into that folder
// removes them and nothing else.
TEST_F(PackageRunTest, TemporaryPicturesOfAKilledRunAreRemovedByTheNext) {
    startMarketplace();
    addProducts(1);
    std::filesystem::create_directories(dir_.file("goods"));
    testing_support::WriteFileBytes(dir_.file("goods/.0123abcd.tbi.tmp-Ab3xYz"), "half");
    testing_support::WriteFileBytes(dir_.file("goods/.kept"), "mine");
    makeRun(config());
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitForEnd());
    EXPECT_FALSE(std::filesystem::exists(dir_.file("goods/.0123abcd.tbi.tmp-Ab3xYz")));
    EXPECT_TRUE(std::filesystem::exists(dir_.file("goods/.kept")));
}

// A folder where the journal should go: the run says once that it keeps no journal, and goes.
TEST_F(PackageRunTest, ARunThatCannotKeepItsJournalSaysSoOnceAtTheStart) {
    startMarketplace();
    addProducts(2);
    std::filesystem::create_directory(dir_.file("goods.csv.journal"));
    makeRun(config());
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(CountLines(host_->lines(), "  无法保存断点记录："_gbk), 1);
    ASSERT_TRUE(host_->completion().has_value());
    EXPECT_EQ(host_->completion()->rowCount, 2);
}

TEST_F(PackageRunTest, AnAnswerThatNeverComesCostsOneTimeOutAndNoRow) {
    simulator::MarketplaceOptions options;
    options.hangingOffers = {"610000000001"};
    startMarketplace(options);
    addProducts(2);
    makeRun(config(1));
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitForEnd());
    ASSERT_TRUE(host_->completion().has_value());
    EXPECT_EQ(host_->completion()->rowCount, 1);
    EXPECT_EQ(host_->completion()->failedCount, 1);
    EXPECT_EQ(host_->onHost([this] { return host_->list.cell(0, 3); }), "610000000001");
}

TEST_F(PackageRunTest, TheHostCanReleaseTheRunAndItselfWhileWorkersHang) {
    simulator::MarketplaceOptions options;
    options.hangingOffers = {"610000000001", "610000000002"};
    options.latencyMs = 20;
    startMarketplace(options);
    addProducts(10);
    makeRun(config(60));
    ASSERT_TRUE(start());
    ASSERT_TRUE(host_->waitForLine("  开始下载 第：2/10"_gbk, 5s));
    // The window closes: the run and then the host go while workers are in the middle of
    // requests; nothing waits, and no worker touches either afterwards.
    host_->onHost([this] { run_.reset(); });
    EXPECT_EQ(host_->callsOffTheEventThread(), 0);
    host_ = std::make_unique<RunTestHost>();
    EXPECT_TRUE(WaitForPackageWorkers(2s));
    EXPECT_FALSE(std::filesystem::exists(dir_.file("goods.csv")));
}

TEST_F(PackageRunTest, KeptConnectionsServeTheWholeRunWithAtMostEightToTheHost) {
    // Counted at a relay in front of the simulator, which is one host for the gateway and
    // every picture. Slow answers make five workers want twenty connections at a time, and
    // full-size pictures keep every connection busy for a while.
    server_.server().set_keep_alive_max_count(100000);
    simulator::MarketplaceOptions options;
    options.latencyMs = 20;
    options.pictureBytes = 300 * 1024;
    startMarketplace(options);
    simulator::RoundTripRelay relay(simulator::RelayOptions{0ms, server_.port(), 0});
    ASSERT_TRUE(relay.start());
    settings_->update([](RunSettingsValues& values) { values.pictures = {true, false, 3}; });
    for (const bool keepAlive : {true, false}) {
        const std::size_t before =
            marketplace_->gatewayRequests().size() + marketplace_->pictureRequests().size();
        const int connectionsBefore = relay.connectionsAccepted();
        addProducts(10);
        RunConfig c = config();
        c.gatewayHost = "127.0.0.1:" + std::to_string(relay.port());
        c.keepAlive = keepAlive;
        makeRun(c);
        ASSERT_TRUE(start());
        ASSERT_TRUE(waitForEnd(keepAlive ? 1 : 2));
        ASSERT_EQ(host_->completion()->rowCount, 10);
        const int requests = static_cast<int>(marketplace_->gatewayRequests().size() +
                                              marketplace_->pictureRequests().size() - before);
        const int connections = relay.connectionsAccepted() - connectionsBefore;
        if (keepAlive) {
            EXPECT_GE(requests, 100);
            // Eight at most, unless the server let an idle one go on a very slow machine.
            EXPECT_LE(connections, 16);
            EXPECT_LE(relay.mostOpenAtOnce(), 8);
        } else {
            EXPECT_EQ(connections, requests); // a connection per request, as before
        }
    }
}

} // namespace
