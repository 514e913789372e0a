// A product that fails gets one line naming the cause instead of the lines of success, and the
// run's end counts the failures per cause with what to do. Runs against a gateway on loopback
// that answers each product in its own wrong way.
#include "package/FailureCause.h"
#include "package/GatewayAnswer.h"
#include "package/PackageRun.h"
#include "simulator/Catalogue.h"
#include "support/LoopbackServer.h"
#include "support/RunTestHost.h"
#include "support/TempDir.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

using namespace package;
using namespace text::literals;
using namespace std::chrono_literals;
using testing_support::RunTestHost;

namespace {

int CountLines(const std::vector<std::string>& lines, const std::string& part) {
    int count = 0;
    for (const std::string& line : lines)
        count += line.find(part) != std::string::npos;
    return count;
}

// How the gateway answers one product.
enum class Answer { Good, BadGateway, NotXml, OtherProduct, NoSubject, AclRefusal, Late, OddPrice };

std::string NoSubjectAnswer(const std::string& offerId) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rsp><Responses><Response><Result><result>"
           "<toReturn><offerId>" +
           offerId +
           "</offerId><amount>3</amount></toReturn></result></Result></Response>"
           "</Responses></rsp>";
}

class FailureCauseTest : public ::testing::Test {
protected:
    // The gateway answers each offer id as `answers` says (Good for the rest), and notes the
    // client port of every request.
    void startGateway(std::map<std::string, Answer> answers) {
        answers_ = std::move(answers);
        server_.server().Get(R"(/openapi/.*)", [this](const httplib::Request& request,
                                                      httplib::Response& response) {
            const std::string offerId = request.get_param_value("offerId");
            {
                std::lock_guard lock(mutex_);
                requests_.push_back({offerId, request.remote_port});
            }
            const auto found = answers_.find(offerId);
            const Answer answer = found == answers_.end() ? Answer::Good : found->second;
            // Pictures come from a server of their own, so that the gateway's connections
            // carry the product requests alone.
            const std::string host = pictures_.hostPort();
            switch (answer) {
            case Answer::Good:
                response.set_content(simulator::OfferAnswer(offerId, host, ""), "text/xml");
                break;
            case Answer::BadGateway:
                response.status = 502;
                response.set_content("<html><body>Bad Gateway</body></html>", "text/html");
                break;
            case Answer::NotXml:
                response.set_content("{\"offerId\": 1}", "application/json");
                break;
            case Answer::OtherProduct:
                response.set_content(simulator::OfferAnswer("619999999999", host, ""), "text/xml");
                break;
            case Answer::NoSubject:
                response.set_content(NoSubjectAnswer(offerId), "text/xml");
                break;
            case Answer::AclRefusal:
                response.status = 400;
                response.set_content(
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<error_response><error_code>"
                    "gw.APIACLDecline</error_code><error_message>no permission</error_message>"
                    "<msg>no permission</msg></error_response>",
                    "text/xml");
                break;
            case Answer::OddPrice: {
                std::string answer = simulator::OfferAnswer(offerId, host, "");
                const std::string retail = "<retailPrice><amount>19.90</amount></retailPrice>";
                answer.replace(answer.find(retail), retail.size(),
                               "<retailPrice><amount>1.99e1</amount></retailPrice>");
                response.set_content(answer, "text/xml");
                break;
            }
            case Answer::Late:
                std::this_thread::sleep_for(1500ms);
                response.set_content(simulator::OfferAnswer(offerId, host, ""), "text/xml");
                break;
            }
        });
        pictures_.server().Get(R"(/pic/.*)", [](const httplib::Request&, httplib::Response& r) {
            r.set_content(std::string("\xFF\xD8\xFF\xE0 picture", 12), "image/jpeg");
        });
        pictures_.start();
        server_.start();
    }
    void TearDown() override {
        if (run_)
            host_->onHost([this] { run_.reset(); });
        server_.stop();
        pictures_.stop();
        EXPECT_TRUE(WaitForPackageWorkers(5s));
    }
    void addProducts(const std::vector<std::string>& ids) {
        host_->onHost([&] {
            for (const std::string& id : ids)
                host_->list.append({"product " + id, "", "http://detail.1688.com/offer/" + id, id});
        });
    }
    // One worker when `workers` is 1, so the order of requests is exact.
    bool runToEnd(const std::string& gatewayHost, int workers = 5, bool keepAlive = true) {
        settings_->update([&](RunSettingsValues& values) {
            values.packagePath = dir_.file("goods.csv");
            values.pictureFolder = dir_.file("goods");
        });
        RunConfig config;
        config.credentials = {{"7100231", "c7e5a1f09b3d"}};
        config.gatewayHost = gatewayHost;
        config.fetchTimeoutSeconds = 1;
        config.pictureTimeoutSeconds = 2;
        config.workerCount = workers;
        config.keepAlive = keepAlive;
        host_->onHost(
            [&] { run_ = std::make_unique<PackageRun>(host_->list, *host_, settings_, config); });
        if (!host_->onHost([this] { return run_->start(); }))
            return false;
        return host_->waitForRunsEnded(1, 20s);
    }
    // The lines of product m of `total`: those of success must be missing.
    void expectNoSuccessLines(const std::vector<std::string>& lines, const std::string& product) {
        EXPECT_EQ(CountLines(lines, "  获取成功 第："_gbk + product), 0) << product;
        EXPECT_EQ(CountLines(lines, "  成功获取 第："_gbk + product), 0) << product;
        EXPECT_EQ(CountLines(lines, " 第："_gbk + product + " 个宝贝 下载完成！\r\n"_gbk), 0)
            << product;
    }

    struct Request {
        std::string offerId;
        int clientPort = 0;
    };
    std::vector<Request> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }

    testing_support::TempDir dir_;
    testing_support::LoopbackServer server_;
    testing_support::LoopbackServer pictures_;
    std::map<std::string, Answer> answers_;
    std::mutex mutex_;
    std::vector<Request> requests_;
    std::unique_ptr<RunTestHost> host_ = std::make_unique<RunTestHost>();
    std::shared_ptr<RunSettings> settings_ = std::make_shared<RunSettings>();
    std::unique_ptr<PackageRun> run_;
};

TEST_F(FailureCauseTest, EveryFailedProductGetsItsCauseInsteadOfTheSuccessLines) {
    startGateway({{"610000000002", Answer::BadGateway},
                  {"610000000003", Answer::NotXml},
                  {"610000000004", Answer::OtherProduct},
                  {"610000000005", Answer::NoSubject},
                  {"610000000006", Answer::AclRefusal},
                  {"610000000007", Answer::Late}});
    addProducts({"610000000001", "610000000002", "610000000003", "610000000004", "610000000005",
                 "610000000006", "610000000007"});
    ASSERT_TRUE(runToEnd(server_.hostPort(), 1));

    const auto lines = host_->lines();
    struct Case {
        int product;
        std::string causeLine;
    };
    const std::vector<Case> cases = {
        {2, "线程：1  第：2/7 个宝贝 失败：服务器出错（HTTP 502）\r\n"_gbk},
        {3, "线程：1  第：3/7 个宝贝 失败：答复无法读取（答复不是 XML）\r\n"_gbk},
        {4, "线程：1  第：4/7 个宝贝 失败：答非所问（答复的是宝贝 619999999999）\r\n"_gbk},
        {5, "线程：1  第：5/7 个宝贝 失败：无商品数据（答复中没有商品标题）\r\n"_gbk},
        {6, "线程：1  第：6/7 个宝贝 失败：无权限（gw.APIACLDecline no permission）\r\n"_gbk},
        {7, "线程：1  第：7/7 个宝贝 失败：超时（等待答复超时）\r\n"_gbk},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CountLines(lines, c.causeLine), 1) << c.product;
        expectNoSuccessLines(lines, std::to_string(c.product) + "/7");
    }
    EXPECT_EQ(CountLines(lines, " 第：1/7 个宝贝 下载完成！\r\n"_gbk), 1);
    EXPECT_EQ(CountLines(lines, " 失败："_gbk), 6 + 1); // six causes and the summary's count

    // The end: one line per cause, in a fixed order, each with its count and what to do.
    std::vector<std::string> summary;
    for (const std::string& line : lines)
        if (line.find("  失败原因："_gbk) != std::string::npos)
            summary.push_back(line.substr(line.find("  失败原因："_gbk)));
    const std::vector<FailureCause> order = {FailureCause::TimedOut,    FailureCause::ServerError,
                                             FailureCause::Unreadable,  FailureCause::NoPermission,
                                             FailureCause::WrongAnswer, FailureCause::NoProduct};
    ASSERT_EQ(summary.size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(summary[i], "  失败原因："_gbk + FailureCauseName(order[i]) + " 1 个宝贝。"_gbk +
                                  FailureCauseAdvice(order[i]) + "\r\n")
            << i;
    ASSERT_TRUE(host_->completion().has_value());
    EXPECT_EQ(host_->completion()->rowCount, 1);
    EXPECT_EQ(host_->completion()->failedCount, 6);
}

// A gateway that cannot be reached: every product says so, none is called a success, and the
// end says how many and what to do.
TEST_F(FailureCauseTest, AGatewayThatRefusesConnectionsIsNamedAsTheCause) {
    testing_support::LoopbackServer closed;
    closed.start();
    const std::string address = closed.hostPort();
    closed.stop();
    addProducts({"610000000001", "610000000002", "610000000003"});
    ASSERT_TRUE(runToEnd(address));

    const auto lines = host_->lines();
    EXPECT_EQ(CountLines(lines, " 个宝贝 失败：网络不通（连接被拒绝）\r\n"_gbk), 3);
    for (int m = 1; m <= 3; ++m)
        expectNoSuccessLines(lines, std::to_string(m) + "/3");
    EXPECT_EQ(CountLines(lines, "  失败原因：网络不通 3 个宝贝。"_gbk +
                                    FailureCauseAdvice(FailureCause::NetworkDown) + "\r\n"),
              1);
}

// An answer about another product than the one asked for is an error answer: the product is
// asked again with the next key (the retry line), its connection is never used again, and a
// good answer on the retry makes a row.
TEST_F(FailureCauseTest, AnAnswerOutOfTurnIsRetriedOnANewConnection) {
    startGateway({{"610000000002", Answer::OtherProduct}});
    addProducts({"610000000001", "610000000002", "610000000003"});
    ASSERT_TRUE(runToEnd(server_.hostPort(), 1));

    const auto seen = requests();
    // 1, then 2 asked twice (one key: the same key again), then 3.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[1].offerId, "610000000002");
    EXPECT_EQ(seen[2].offerId, "610000000002");
    // A good answer keeps its connection; the out-of-turn answer's connection is gone.
    EXPECT_EQ(seen[1].clientPort, seen[0].clientPort);
    EXPECT_NE(seen[2].clientPort, seen[1].clientPort);
    const auto lines = host_->lines();
    EXPECT_EQ(CountLines(lines, "线程：1  第2个宝贝下载失败！正在重试！\r\n"_gbk), 1);
    EXPECT_EQ(CountLines(lines, "线程：1  第：2/3 个宝贝 失败：答非所问"_gbk), 1);
    expectNoSuccessLines(lines, "2/3");
    ASSERT_TRUE(host_->completion().has_value());
    EXPECT_EQ(host_->completion()->rowCount, 2);
    // No row carries the other product's title under this product's id.
    std::string package;
    {
        std::ifstream in(dir_.file("goods.csv"), std::ios::binary);
        package.assign(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_EQ(package.find("619999999999"), std::string::npos);
}

TEST_F(FailureCauseTest, AMissingPackageFolderIsRefusedBeforeAnyRequest) {
    startGateway({});
    addProducts({"610000000001"});
    settings_->update([&](RunSettingsValues& values) {
        values.packagePath = dir_.file("missing") + "/goods.csv";
        values.pictureFolder = dir_.file("missing") + "/goods";
    });
    RunConfig config;
    config.credentials = {{"7100231", "c7e5a1f09b3d"}};
    config.gatewayHost = server_.hostPort();
    host_->onHost(
        [&] { run_ = std::make_unique<PackageRun>(host_->list, *host_, settings_, config); });
    EXPECT_FALSE(host_->onHost([this] { return run_->start(); }));
    EXPECT_TRUE(requests().empty());
    const auto messages = host_->messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "提示|"_gbk + "保存数据包的文件夹不存在："_gbk + dir_.file("missing") +
                               "/，请先建立该文件夹或重新选择保存路径！"_gbk);
    EXPECT_EQ(host_->onHost([this] { return host_->list.count(); }), 1u);
}

// A price the price rule cannot read goes in at the supplier's price, and one line says so.
TEST_F(FailureCauseTest, APriceTheRuleCannotReadIsSaidOnce) {
    startGateway({{"610000000002", Answer::OddPrice}});
    addProducts({"610000000001", "610000000002"});
    settings_->update([](RunSettingsValues& values) { values.rules.price.factor = "2"; });
    ASSERT_TRUE(runToEnd(server_.hostPort(), 1));
    const auto lines = host_->lines();
    EXPECT_EQ(CountLines(
                  lines,
                  "线程：1  第：2/2 个宝贝   价格“1.99e1”无法按价格规则计算，按供货价写入\r\n"_gbk),
              1);
    EXPECT_EQ(CountLines(lines, "无法按价格规则计算"_gbk), 1);
    ASSERT_TRUE(host_->completion().has_value());
    EXPECT_EQ(host_->completion()->rowCount, 2);
}

TEST(FailureCause, GatewayCodesMapOntoCauses) {
    const std::vector<std::pair<std::string, FailureCause>> cases = {
        {"gw.APIACLDecline", FailureCause::NoPermission},
        {"gw.AppKeyNotFound", FailureCause::KeyRefused},
        {"gw.AppKeyMissing", FailureCause::KeyRefused},
        {"gw.SignatureInvalid", FailureCause::KeyRefused},
        {"gw.SignatureMissing", FailureCause::KeyRefused},
        {"gw.QosAppFrequencyLimit", FailureCause::GatewayRefused},
        {"500_002", FailureCause::GatewayRefused},
        {"", FailureCause::GatewayRefused},
    };
    for (const auto& [code, cause] : cases)
        EXPECT_EQ(CauseOfGatewayCode(code), cause) << code;
}

} // namespace
