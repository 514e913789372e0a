#include "package/PackageRun.h"
#include "simulator/Marketplace.h"
#include "support/LoopbackServer.h"
#include "support/RunTestHost.h"
#include "support/TempDir.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

using namespace package;
using namespace text::literals;
using namespace std::chrono_literals;
using testing_support::RunTestHost;

namespace {

// A run against the marketplace simulator on loopback, with products "6100000000NN".
class PackageRunTest : public ::testing::Test {
protected:
    void startMarketplace(simulator::MarketplaceOptions options = {}) {
        credentials_.clear();
        for (const simulator::Credential& c : options.credentials)
            credentials_.push_back({c.appKey, c.appSecret});
        marketplace_ = std::make_unique<simulator::Marketplace>(std::move(options));
        marketplace_->registerRoutes(server_.server());
        server_.start();
        host_.path = dir_.file("goods.csv");
        host_.folder = dir_.file("goods");
    }
    void TearDown() override {
        if (marketplace_)
            marketplace_->releaseHangingAnswers();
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
        for (int i = first; i < first + count; ++i) {
            const std::string id =
                "6100000000" + std::string(i < 10 ? "0" : "") + std::to_string(i);
            host_.list.append({"product " + id, "", "http://detail.1688.com/offer/" + id, id});
        }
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
    RunTestHost host_;
};

TEST_F(PackageRunTest, ARunWritesEveryGoodProductAndKeepsTheFailedOnes) {
    simulator::MarketplaceOptions options;
    options.failingOffers = {"610000000003"};
    startMarketplace(options);
    addProducts(4);
    // Rows without an identifier are dropped before the run; a row the user had selected
    // before the run is not removed unless it produced a package row.
    host_.list.append({"no id", "", "http://x/", ""});
    host_.list.select(2);

    PackageRun run(host_, config());
    ASSERT_TRUE(run.start());
    run.waitForWorkers();

    const auto completion = host_.completion();
    ASSERT_TRUE(completion.has_value());
    EXPECT_EQ(completion->productTotal, 4);
    EXPECT_EQ(completion->rowCount, 3);
    EXPECT_EQ(completion->failedCount, 1);
    EXPECT_TRUE(completion->packageWritten);
    ASSERT_EQ(host_.list.count(), 1u);
    EXPECT_EQ(host_.list.cell(0, 3), "610000000003");
    EXPECT_TRUE(std::filesystem::exists(host_.path));
    EXPECT_TRUE(std::filesystem::is_directory(host_.folder));
    EXPECT_FALSE(run.isRunning());

    const auto lines = host_.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.front().find("  去除空ID宝贝【实际宝贝数量为4  个宝贝】\r\n"_gbk),
              std::string::npos);
    EXPECT_EQ(CountLines(lines, " 个宝贝 下载完成！\r\n"_gbk), 4);
    EXPECT_EQ(CountLines(lines, "/4 个宝贝 下载完成！成功： 3 失败：1 正在写文件...\r\n"_gbk), 1);
    EXPECT_EQ(CountLines(lines, " 文件写成功！\r\n"_gbk), 1);
    // Each worker's lines for its product come in order.
    for (int m = 1; m <= 4; ++m) {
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
    EXPECT_EQ(host_.controls(), expected);
}

TEST_F(PackageRunTest, StartChecksTheListAndThePath) {
    startMarketplace();
    PackageRun run(host_, config());
    EXPECT_FALSE(run.start()); // an empty list does nothing, without a message
    EXPECT_TRUE(host_.messages.empty());

    addProducts(1);
    host_.path.clear();
    EXPECT_FALSE(run.start());
    ASSERT_EQ(host_.messages.size(), 1u);
    EXPECT_EQ(host_.messages[0], "提示|请检查保存的文件名是否正确！"_gbk);

    host_.path = dir_.file("goods.csv");
    for (int i = 0; i < 1000; ++i)
        host_.list.append({"p", "", "", "1"});
    EXPECT_FALSE(run.start()); // 1001 rows
    EXPECT_EQ(host_.messages.back(),
              "提示|每次采集数量不超过1000个，如超过，请按帮助拆分为几次分别采集！"_gbk);
    EXPECT_TRUE(host_.lines().empty());

    host_.list.removeRow(0); // exactly 1000 rows start a run
    ASSERT_TRUE(run.start());
    run.stop();
    run.waitForWorkers();
    EXPECT_EQ(host_.list.count(), 1000u);
}

TEST_F(PackageRunTest, CredentialsRotatePerWorkerAndRetriesGiveUpAfterEveryKey) {
    simulator::MarketplaceOptions options;
    options.failingKeys = {"7100231", "7100232"};
    options.failingOffers = {"610000000002"};
    startMarketplace(options);
    addProducts(2);
    RunConfig c = config();
    c.workerCount = 1; // one worker takes both products, so the order of keys is exact
    PackageRun run(host_, c);
    ASSERT_TRUE(run.start());
    run.waitForWorkers();

    // Product 1: keys 1 and 2 fail, key 3 answers. Product 2 fails with every key: it costs
    // N + 1 requests, counting on from the cursor (1, 2, 3, 1).
    const std::vector<std::string> expected = {"7100231", "7100232", "7100233", "7100231",
                                               "7100232", "7100233", "7100231"};
    EXPECT_EQ(keysSeen(), expected);
    for (const auto& request : marketplace_->gatewayRequests())
        EXPECT_TRUE(request.signatureValid) << request.appKey;
    const auto lines = host_.lines();
    EXPECT_EQ(CountLines(lines, "线程：1  第1个宝贝下载失败！正在重试！\r\n"_gbk), 2);
    EXPECT_EQ(CountLines(lines, "线程：1  第2个宝贝下载失败！正在重试！\r\n"_gbk), 3);
    EXPECT_EQ(CountLines(lines, "线程：1  第2个宝贝下载失败！####################"
                                "请联系工具开始页下方的在线客服！\r\n"_gbk),
              1);
    ASSERT_TRUE(host_.completion().has_value());
    EXPECT_EQ(host_.completion()->rowCount, 1);
}

TEST_F(PackageRunTest, StopWritesNothingAndGivesBackTheControls) {
    simulator::MarketplaceOptions options;
    options.latencyMs = 200;
    startMarketplace(options);
    addProducts(20);
    PackageRun run(host_, config());
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(host_.waitForLine("  开始下载 第："_gbk, 3s));
    run.stop();
    EXPECT_FALSE(run.isRunning());
    const std::size_t linesAtStop = host_.lines().size();
    run.waitForWorkers();

    EXPECT_FALSE(host_.completion().has_value());
    EXPECT_FALSE(std::filesystem::exists(host_.path));
    EXPECT_EQ(host_.list.count(), 20u);
    EXPECT_TRUE(host_.list.selectedRows().empty());
    EXPECT_LE(host_.lines().size(), linesAtStop + 1); // at most a line already on its way
    const std::vector<RunControls> expected = {RunControls::Running, RunControls::Idle};
    EXPECT_EQ(host_.controls(), expected);

    // The next run gets its own state: the stopped workers cannot add to it.
    host_.list.clear();
    addProducts(2, 30);
    ASSERT_TRUE(run.start());
    run.waitForWorkers();
    ASSERT_TRUE(host_.completion().has_value());
    EXPECT_EQ(host_.completion()->productTotal, 2);
    EXPECT_EQ(host_.completion()->rowCount, 2);
    EXPECT_EQ(host_.list.count(), 0u);
}

TEST_F(PackageRunTest, PauseHoldsTheWorkersUntilContinue) {
    simulator::MarketplaceOptions options;
    options.latencyMs = 100;
    startMarketplace(options);
    addProducts(8);
    PackageRun run(host_, config());
    EXPECT_EQ(run.pauseCaption(), "暂停"_gbk);
    ASSERT_TRUE(run.start());
    run.pauseOrContinue();
    EXPECT_EQ(run.pauseCaption(), "继续"_gbk);

    // Requests under way finish; then nothing moves until the run continues.
    std::this_thread::sleep_for(1500ms);
    const std::size_t requestsWhilePaused = marketplace_->gatewayRequests().size();
    const std::size_t linesWhilePaused = host_.lines().size();
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(marketplace_->gatewayRequests().size(), requestsWhilePaused);
    EXPECT_EQ(host_.lines().size(), linesWhilePaused);
    EXPECT_FALSE(host_.completion().has_value());
    EXPECT_TRUE(run.isRunning());

    run.pauseOrContinue();
    EXPECT_EQ(run.pauseCaption(), "暂停"_gbk);
    run.waitForWorkers();
    ASSERT_TRUE(host_.completion().has_value());
    EXPECT_EQ(host_.completion()->rowCount, 8);
}

TEST_F(PackageRunTest, APackageThatCannotBeWrittenLeavesEveryRowAndSaysSo) {
    startMarketplace();
    addProducts(2);
    host_.path = dir_.file("missing-folder/goods.csv");
    PackageRun run(host_, config());
    ASSERT_TRUE(run.start());
    run.waitForWorkers();

    const auto completion = host_.completion();
    ASSERT_TRUE(completion.has_value());
    EXPECT_FALSE(completion->packageWritten);
    EXPECT_EQ(completion->rowCount, 0);
    EXPECT_EQ(completion->failedCount, 2);
    EXPECT_EQ(host_.list.count(), 2u);
    const auto lines = host_.lines();
    EXPECT_EQ(CountLines(lines, " 文件写成功！"_gbk), 0);
    EXPECT_EQ(CountLines(lines, " 文件写失败！"_gbk), 1);
}

TEST_F(PackageRunTest, AnAnswerThatNeverComesCostsOneTimeOutAndNoRow) {
    simulator::MarketplaceOptions options;
    options.hangingOffers = {"610000000001"};
    startMarketplace(options);
    addProducts(2);
    PackageRun run(host_, config(1));
    ASSERT_TRUE(run.start());
    run.waitForWorkers();
    ASSERT_TRUE(host_.completion().has_value());
    EXPECT_EQ(host_.completion()->rowCount, 1);
    EXPECT_EQ(host_.completion()->failedCount, 1);
    ASSERT_EQ(host_.list.count(), 1u);
    EXPECT_EQ(host_.list.cell(0, 3), "610000000001");
}

} // namespace
