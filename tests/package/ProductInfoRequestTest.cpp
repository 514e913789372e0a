// Fetching products with the JSON operations against the simulator's gateway: rotation and
// retries, the pushed-list mend, the advice line of a product that gave up.

#include "package/ProductInfoRequest.h"
#include "RecordingWorkerHost.h"
#include "simulator/ProductInfoGateway.h"
#include "support/LoopbackServer.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace package;
using namespace text::literals;
using package_test::RecordingWorkerHost;

namespace {

// There are two keys because the request moves to the next key on a retry, and both must be known
// to the simulator.
const ApiCredentialList kCredentials = {{"7100231", "c7e5a1f09b3d"}, {"7100232", "9f3a6e2d1c0b"}};

// Counts lines that contain part at least once, not how many times it occurs.
int CountLines(const std::vector<std::string>& lines, const std::string& part) {
    int count = 0;
    for (const std::string& line : lines)
        count += line.find(part) != std::string::npos ? 1 : 0;
    return count;
}

class ProductInfoRequestTest : public ::testing::Test {
protected:
    // Registers the simulator's routes, with both keys known and no token needed, then starts the
    // server. Call it once per test, before any request.
    void serve(simulator::ProductInfoOptions options) {
        simulator::MarketplaceOptions market;
        market.credentials = {{kCredentials[0].appKey, kCredentials[0].appSecret},
                              {kCredentials[1].appKey, kCredentials[1].appSecret}};
        options.tokenRequired = false;
        gateway_ = std::make_unique<simulator::ProductInfoGateway>(market, options, nullptr);
        gateway_->registerRoutes(server_.server());
        server_.start();
    }
    // Worker 1 points at the loopback server, and productNumber 3 is the ordinal that the log
    // lines print.
    WorkerContext context(ProductApi api) {
        WorkerContext ctx(1, host_, kCredentials, server_.url(""));
        ctx.productApi = api;
        ctx.fetchTimeoutSeconds = 5;
        ctx.productNumber = 3;
        return ctx;
    }
    // Lists each request the gateway saw as "operation/appKey", in the order they arrived.
    std::vector<std::string> operations() const {
        std::vector<std::string> names;
        for (const auto& request : gateway_->requests())
            names.push_back(request.operation + "/" + request.appKey);
        return names;
    }

    RecordingWorkerHost host_;
    std::unique_ptr<simulator::ProductInfoGateway> gateway_;
    testing_support::LoopbackServer server_; // stops before the gateway its handlers read
};

} // namespace

// Both operations succeed at once: no retry and no log line.
TEST_F(ProductInfoRequestTest, EachOperationFetchesTheCatalogueProduct) {
    serve({});
    for (ProductApi api : {ProductApi::ProductGet, ProductApi::CpsMediaProductInfo}) {
        WorkerContext ctx = context(api);
        // A true return alone does not mean a product came back (compare the give-up case), so
        // ctx.productInfo is checked too.
        ASSERT_TRUE(RequestProductInfo(ctx, "610000000001"));
        ASSERT_TRUE(ctx.productInfo) << ProductApiSetting(api);
        EXPECT_EQ(JsonText(*ctx.productInfo, "productID"), "610000000001");
        EXPECT_EQ(ctx.retryCount, 0);
    }
    EXPECT_TRUE(host_.lines().empty());
}

TEST_F(ProductInfoRequestTest, ProductOutsideThePushedListIsPushedThenFetched) {
    serve({});
    WorkerContext ctx = context(ProductApi::CrossProductInfo);
    // The first ask is refused as not pushed. The same key pushes the id and asks again, and
    // retryCount stays 0, so the mend does not count as a retry.
    ASSERT_TRUE(RequestProductInfo(ctx, "610000000002"));
    ASSERT_TRUE(ctx.productInfo);
    EXPECT_EQ(operations(), (std::vector<std::string>{"alibaba.cross.productInfo/7100231",
                                                      "alibaba.cross.syncProductListPushed/7100231",
                                                      "alibaba.cross.productInfo/7100231"}));
    // The simulator records the pushed list as a JSON array holding the one id.
    EXPECT_EQ(gateway_->requests()[1].productId, "[610000000002]");
    EXPECT_EQ(host_.lines(),
              (std::vector<std::string>{
                  "线程：1  第3个宝贝不在铺货列表中，正在加入铺货列表后重试！\r\n"_gbk}));
    EXPECT_EQ(ctx.retryCount, 0);

    // Pushed once, it is answered at once, whichever key asks next... for the key that pushed it.
    ctx.credentialCursor = 0;
    // With the cursor back at the first key, one more request is enough, which makes four in all.
    ASSERT_TRUE(RequestProductInfo(ctx, "610000000002"));
    EXPECT_EQ(gateway_->requests().size(), 4u);
}

// Both keys are declined for this operation, so each is tried once. Two retry lines come first,
// then a give-up line, then one line with the gateway's code and the permission to apply for.
TEST_F(ProductInfoRequestTest, RefusedEverywhereGivesUpWithTheCodeAndWhatToDo) {
    simulator::ProductInfoOptions options;
    options.declined = {"7100231:cpsMedia.productInfo", "7100232:cpsMedia.productInfo"};
    serve(options);
    WorkerContext ctx = context(ProductApi::CpsMediaProductInfo);
    ASSERT_TRUE(RequestProductInfo(ctx, "610000000001"));
    EXPECT_FALSE(ctx.productInfo);
    // Two retries, one per key, and the cursor wraps back to the first key.
    EXPECT_EQ(ctx.retryCount, 2);
    EXPECT_EQ(ctx.credentialCursor, 0);
    const auto lines = host_.lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "线程：1  第3个宝贝下载失败！正在重试！\r\n"_gbk);
    EXPECT_EQ(lines[1], lines[0]);
    EXPECT_EQ(
        lines[2],
        "线程：1  第3个宝贝下载失败！####################请联系工具开始页下方的在线客服！\r\n"_gbk);
    EXPECT_EQ(
        lines[3],
        "线程：1  第3个宝贝 开放平台答复：gw.APIACLDecline AppKey is not allowed(acl)。"
        "本应用没有调用 alibaba.cpsMedia.productInfo 的权限：请登录 1688 开放平台，在 我的应用 "
        "→ 接口权限 中申请 com.alibaba.product:alibaba.cpsMedia.productInfo，获批后再试。\r\n"_gbk);
}

TEST_F(ProductInfoRequestTest, AnswerForAnotherProductIsAnErrorAnswer) {
    int calls = 0;
    // A handler of its own replaces the simulator, so the answers can name any product.
    server_.server().Post(
        R"(/openapi/.*)", [&calls](const httplib::Request&, httplib::Response& response) {
            // The first key's answer names another product; the second's is right.
            const char* id = ++calls == 1 ? "610000000009" : "610000000001";
            // The id is written as a bare JSON number.
            response.set_content(std::string(R"({"productInfo":{"productID":)") + id + "}}",
                                 "application/json");
        });
    server_.start();
    WorkerContext ctx(1, host_, kCredentials, server_.url(""));
    ctx.productApi = ProductApi::ProductGet;
    ctx.fetchTimeoutSeconds = 5;
    ctx.productNumber = 1;
    ASSERT_TRUE(RequestProductInfo(ctx, "610000000001"));
    ASSERT_TRUE(ctx.productInfo);
    // The wrong-product answer counts as an error: the next key is tried, and exactly one retry
    // line is logged.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(CountLines(host_.lines(), "正在重试"_gbk), 1);
}

TEST_F(ProductInfoRequestTest, NoAnswerIsNotRetried) {
    server_.start(); // no route: the server answers 404 with an empty body
    // The server runs without routes, but the context points at port 1, so no answer comes at all.
    WorkerContext ctx(1, host_, kCredentials, "http://127.0.0.1:1"); // nothing listens there
    ctx.productApi = ProductApi::ProductGet;
    ctx.fetchTimeoutSeconds = 2;
    ASSERT_TRUE(RequestProductInfo(ctx, "610000000001"));
    // With no answer there is no product, no retry and no log line, and the call still returns
    // true.
    EXPECT_FALSE(ctx.productInfo);
    EXPECT_EQ(ctx.retryCount, 0);
    EXPECT_TRUE(host_.lines().empty());
}
