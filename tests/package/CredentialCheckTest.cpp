// The check of an app key against the marketplace simulator's gateway and against peers that
// are not that gateway: each refusal named with the gateway's code, an unreachable or silent
// gateway bounded by the time-out, a check run that can be let go of at once.

#include "package/CredentialCheck.h"
#include "net/FetchThreads.h"
#include "package/CredentialCheckRun.h"
#include "package/ProductApiCheck.h"
#include "simulator/Marketplace.h"
#include "support/LoopbackServer.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace package;
using namespace text::literals;
using namespace std::chrono_literals;
using testing_support::LoopbackServer;

namespace {

const ApiCredential kGood = {"7100231", "c7e5a1f09b3d"};

class CredentialCheckTest : public ::testing::Test {
protected:
    void start(simulator::MarketplaceOptions options = {}) {
        marketplace_ = std::make_unique<simulator::Marketplace>(std::move(options));
        marketplace_->registerRoutes(server_.server());
        server_.start();
    }
    void TearDown() override {
        if (marketplace_)
            marketplace_->releaseHangingAnswers();
        server_.stop(); // no handler may outlive the marketplace it reads
    }
    KeyCheckOptions options(int timeoutSeconds = 5) const {
        KeyCheckOptions options;
        options.gatewayHost = server_.hostPort();
        options.timeoutSeconds = timeoutSeconds;
        return options;
    }
    // The interface and key of each request, in order.
    std::vector<std::string> requests() const {
        std::vector<std::string> seen;
        for (const simulator::GatewayRequest& request : marketplace_->gatewayRequests())
            seen.push_back(request.api + " " + request.appKey +
                           (request.signatureValid ? "" : " (bad signature)"));
        return seen;
    }

    LoopbackServer server_;
    std::unique_ptr<simulator::Marketplace> marketplace_;
};

} // namespace

TEST_F(CredentialCheckTest, EachAnswerOfTheGatewayHasItsVerdict) {
    simulator::MarketplaceOptions market;
    market.credentials.push_back({"7100240", "acl-declined-secret"});
    market.credentials.push_back({"7100250", "refused-key-secret"});
    market.aclDeclinedKeys = {"7100240"};
    market.unknownKeys = {"7100250"};
    start(market);
    struct Case {
        ApiCredential credential;
        CheckVerdict verdict;
        std::string code;
        std::string explanationPart; // GBK
        std::vector<std::string> requests;
    } cases[] = {
        {kGood,
         CheckVerdict::Usable,
         "",
         "可以使用"_gbk,
         {"system.currentTime 7100231", "offer.get 7100231"}},
        {{"7100240", "acl-declined-secret"},
         CheckVerdict::PermissionMissing,
         "gw.APIACLDecline",
         "在 我的应用 → 接口权限 中为本应用申请"_gbk,
         {"system.currentTime 7100240", "offer.get 7100240"}},
        {{"7100250", "refused-key-secret"},
         CheckVerdict::UnknownKey,
         "gw.AppKeyNotFound",
         "开放平台不认识这个 AppKey"_gbk,
         {"system.currentTime 7100250 (bad signature)"}},
        {{"7199999", "anything"},
         CheckVerdict::UnknownKey,
         "gw.AppKeyNotFound",
         "请核对 AppKey 是否抄错"_gbk,
         {"system.currentTime 7199999 (bad signature)"}},
        {{"7100231", "wrong-secret"},
         CheckVerdict::WrongSignature,
         "gw.SignatureInvalid",
         "请核对 AppSecret"_gbk,
         {"system.currentTime 7100231 (bad signature)"}},
    };
    std::size_t seen = 0;
    for (const Case& c : cases) {
        const KeyCheck check = CheckAppKey(c.credential, options());
        EXPECT_EQ(check.appKey, c.credential.appKey);
        EXPECT_EQ(check.verdict, c.verdict) << c.credential.appKey;
        EXPECT_EQ(check.code, c.code) << c.credential.appKey;
        EXPECT_NE(check.explanation.find(c.explanationPart), std::string::npos)
            << text::GbkToUtf8(check.explanation);
        EXPECT_EQ(check.explanation.find(c.credential.appSecret), std::string::npos);
        if (!c.code.empty()) {
            EXPECT_NE(check.explanation.find(c.code), std::string::npos);
        }
        const std::vector<std::string> all = requests();
        EXPECT_EQ(std::vector<std::string>(all.begin() + seen, all.end()), c.requests);
        seen = all.size();
    }
}

// What the user typed is what the gateway receives and signs with: keys of any printable
// character reach the gateway whole and their signatures hold.
TEST_F(CredentialCheckTest, AnyPrintableKeyReachesTheGatewayAsTyped) {
    const std::vector<ApiCredential> typed = {
        {"k", "s"},
        {"a b/c?d#e%f&g=h+i:j\"k<l>", "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"},
        {std::string(128, 'K'), std::string(128, 's')},
    };
    simulator::MarketplaceOptions market;
    for (const ApiCredential& credential : typed)
        market.credentials.push_back({credential.appKey, credential.appSecret});
    start(market);
    for (const ApiCredential& credential : typed) {
        EXPECT_EQ(CheckAppKey(credential, options()).verdict, CheckVerdict::Usable)
            << credential.appKey;
    }
    for (const simulator::GatewayRequest& request : marketplace_->gatewayRequests())
        EXPECT_TRUE(request.signatureValid) << request.api << " " << request.appKey;
    ASSERT_EQ(marketplace_->gatewayRequests().size(), 6u);
    EXPECT_EQ(marketplace_->gatewayRequests()[3].appKey, typed[1].appKey);
}

// An offer the gateway lets through but that does not exist still proves the permission.
TEST_F(CredentialCheckTest, AnOfferRefusedPastTheGatewayStillMeansUsable) {
    simulator::MarketplaceOptions market;
    market.failingOffers = {"699999999999"};
    start(market);
    KeyCheckOptions check = options();
    check.offerId = "699999999999";
    const KeyCheck outcome = CheckAppKey(kGood, check);
    EXPECT_EQ(outcome.verdict, CheckVerdict::Usable);
    EXPECT_NE(outcome.explanation.find("所试商品 699999999999 的回答：Offer not found"_gbk),
              std::string::npos);
}

// Peers that are not a working gateway: a refusal in the JSON form, an error page, nobody
// listening, and an answer that never comes (bounded by the time-out).
TEST(CredentialCheck, PeersThatAreNotAWorkingGateway) {
    LoopbackServer unsupported;
    unsupported.server().Get(R"(/.*)", [](const httplib::Request&, httplib::Response& response) {
        response.status = 400;
        response.set_content(
            R"({"error_code":"gw.APIUnsupported","error_message":"API is not supported"})",
            "application/json");
    });
    unsupported.start();
    LoopbackServer errorPage; // no route: 404 for everything
    errorPage.start();
    LoopbackServer gone;
    gone.start();
    const std::string goneHost = gone.hostPort();
    gone.stop();
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    LoopbackServer silent;
    silent.server().Get(R"(/.*)", [&](const httplib::Request&, httplib::Response& response) {
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return release; });
        response.status = 503;
    });
    silent.start();

    struct Case {
        std::string host;
        CheckVerdict verdict;
        std::string code;
        std::string explanationPart; // GBK
    } cases[] = {
        {unsupported.hostPort(), CheckVerdict::UnsupportedInterface, "gw.APIUnsupported",
         "网关不支持所请求的接口（gw.APIUnsupported）"_gbk},
        {errorPage.hostPort(), CheckVerdict::NotTheGateway, "HTTP 404",
         "的回答不是开放平台的回答（HTTP 404）"_gbk},
        {goneHost, CheckVerdict::Unreachable, "", "连不上开放平台网关 "_gbk + goneHost},
        {silent.hostPort(), CheckVerdict::Unreachable, "", "或它在 1 秒内没有回答"_gbk},
    };
    for (const Case& c : cases) {
        KeyCheckOptions options;
        options.gatewayHost = c.host;
        options.timeoutSeconds = 1;
        const KeyCheck check = CheckAppKey(kGood, options);
        EXPECT_EQ(check.verdict, c.verdict) << c.host;
        EXPECT_EQ(check.code, c.code) << c.host;
        EXPECT_NE(check.explanation.find(c.explanationPart), std::string::npos)
            << text::GbkToUtf8(check.explanation);
    }
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
}

// The run reports every key in order and then ends; one that is let go of while an answer never
// comes reports nothing more and its thread ends at once.
TEST_F(CredentialCheckTest, ARunReportsInOrderAndCanBeLetGo) {
    simulator::MarketplaceOptions market;
    market.hangingOffers = {"611111111111"};
    start(market);
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> reports;
    bool finished = false;
    auto record = [&](std::size_t index, const KeyTest& test) {
        const KeyCheck& check = test.key;
        std::lock_guard lock(mutex);
        reports.push_back(std::to_string(index) + " " + check.appKey + " " +
                          text::GbkToUtf8(VerdictCaption(check.verdict)));
        changed.notify_all();
    };
    auto end = [&] {
        std::lock_guard lock(mutex);
        finished = true;
        changed.notify_all();
    };
    auto run = CredentialCheckRun::start({kGood, {"7199999", "x"}}, options(), "", record, end);
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return finished; }));
        EXPECT_EQ(reports,
                  (std::vector<std::string>{"0 7100231 可以使用", "1 7199999 AppKey 不存在"}));
        reports.clear();
        finished = false;
    }

    KeyCheckOptions hanging = options(60);
    hanging.offerId = "611111111111";
    run = CredentialCheckRun::start({kGood}, hanging, "", record, end);
    // Once the offer request has reached the gateway, its answer never comes.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (marketplace_->gatewayRequests().size() < 5 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    // Three requests of the first run, then this run's currentTime and its offer request.
    ASSERT_EQ(marketplace_->gatewayRequests().size(), 5u);
    run->cancel();
    EXPECT_TRUE(WaitForCredentialChecks(5s));
    std::lock_guard lock(mutex);
    EXPECT_TRUE(reports.empty()) << reports.front();
    EXPECT_FALSE(finished);
}

// The operation offered after a test: the first one every key may call (a product outside the
// pushed list counts), and none when that is the one in use already or no operation works for
// every key. A setting the program does not know reads as offer.get.
TEST(CredentialCheck, TheOfferIsTheFirstOperationEveryKeyMayCall) {
    using V = ApiVerdict;
    const auto key = [](std::string appKey, V legacy, V get, V cross, V cps) {
        return KeyApiChecks{std::move(appKey),
                            {{ProductApi::OfferGet, legacy, {}},
                             {ProductApi::ProductGet, get, {}},
                             {ProductApi::CrossProductInfo, cross, {}},
                             {ProductApi::CpsMediaProductInfo, cps, {}}}};
    };
    const KeyApiChecks legacyApp =
        key("1", V::Usable, V::PermissionMissing, V::PermissionMissing, V::PermissionMissing);
    const KeyApiChecks newApp =
        key("2", V::PermissionMissing, V::AuthorisationNeeded, V::NotInPushedList, V::Usable);
    const KeyApiChecks mediaApp =
        key("3", V::PermissionMissing, V::Unreachable, V::Refused, V::Usable);
    struct Case {
        std::vector<KeyApiChecks> keys;
        std::string current;
        std::optional<ProductApi> offer;
    } cases[] = {
        {{legacyApp}, "offer.get", std::nullopt},
        {{legacyApp}, "cross.productInfo", ProductApi::OfferGet},
        {{newApp}, "offer.get", ProductApi::CrossProductInfo},
        {{newApp}, "something else", ProductApi::CrossProductInfo},
        {{newApp}, "cross.productInfo", std::nullopt},
        {{newApp, mediaApp}, "offer.get", ProductApi::CpsMediaProductInfo},
        {{legacyApp, newApp}, "offer.get", std::nullopt},
        {{}, "offer.get", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProductApiToOffer(c.keys, c.current), c.offer)
            << c.current << " " << c.keys.size();

    // The table's cells and its text are one and the same.
    const auto rows = ApiCheckRows({newApp});
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(text::GbkToUtf8(rows[1][2]), "缺少权限：请申请 cn.alibaba.open:offer.get");
    EXPECT_EQ(text::GbkToUtf8(ApiCheckTable({newApp})),
              "AppKey\t接口（product_api）\t结果\n"
              "2\toffer.get\t缺少权限：请申请 cn.alibaba.open:offer.get\n"
              "2\tproduct.get\t需要会员授权：请点 授权\n"
              "2\tcross.productInfo\t可以使用（宝贝不在铺货列表中，生成数据包时自动加入）\n"
              "2\tcpsMedia.productInfo\t可以使用\n");
}

// A gateway that does not answer costs one time-out per key: the product operations, which go
// to the same gateway, are not asked after it; each key is reported in order.
TEST(CredentialCheck, AGatewayWithoutAnswerIsNotAskedForEachOperation) {
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    std::atomic<int> asked{0};
    LoopbackServer silent;
    const auto hold = [&](const httplib::Request&, httplib::Response& response) {
        ++asked;
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return release; });
        response.status = 503;
    };
    silent.server().Get(R"(/.*)", hold);
    silent.server().Post(R"(/.*)", hold);
    silent.start();
    KeyCheckOptions options;
    options.gatewayHost = "http://" + silent.hostPort();
    options.timeoutSeconds = 1;
    std::vector<std::size_t> reported;
    const std::vector<KeyTest> tests =
        TestAppKeys({kGood}, options, "",
                    [&](std::size_t index, const KeyTest&) { reported.push_back(index); });
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
    ASSERT_EQ(tests.size(), 1u);
    EXPECT_EQ(reported, std::vector<std::size_t>{0});
    EXPECT_EQ(tests[0].key.verdict, CheckVerdict::Unreachable);
    ASSERT_EQ(tests[0].apis.checks.size(), 4u);
    for (const ApiCheck& check : tests[0].apis.checks)
        EXPECT_EQ(check.verdict, ApiVerdict::Unreachable);
    EXPECT_EQ(asked.load(), 1); // system.currentTime alone
}
