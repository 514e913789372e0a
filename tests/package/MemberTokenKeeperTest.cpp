// The member tokens shared by a run's workers, against the simulator's authorisation: the login
// and code exchange, one refresh however many workers need it, a token that expires in the
// middle of a run, a refresh token that has run out.

#include "package/MemberTokenKeeper.h"
#include "RecordingWorkerHost.h"
#include "package/AuthorisationAddress.h"
#include "package/MemberToken.h"
#include "package/ProductInfoRequest.h"
#include "simulator/MemberAuthorisation.h"
#include "simulator/ProductInfoGateway.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <thread>

using namespace package;
using package_test::RecordingWorkerHost;

namespace {

// The app key and secret registered with the simulator in SetUp.
const ApiCredential kCredential{"7100231", "c7e5a1f09b3d"};
const std::string kRedirect = "https://shop.example/oauth/back";

class MemberTokenKeeperTest : public ::testing::Test {
protected:
    // One loopback server carries both the authorisation routes and the product gateway. The
    // gateway is handed the authorisation so it can check tokens, and the pushed list is not
    // required.
    void SetUp() override {
        simulator::MarketplaceOptions market;
        market.credentials = {{kCredential.appKey, kCredential.appSecret}};
        authorisation_ = std::make_unique<simulator::MemberAuthorisation>(
            market.credentials, simulator::MemberAuthorisationOptions{});
        simulator::ProductInfoOptions options;
        options.pushedListRequired = false;
        gateway_ =
            std::make_unique<simulator::ProductInfoGateway>(market, options, authorisation_.get());
        authorisation_->registerRoutes(server_.server());
        gateway_->registerRoutes(server_.server());
        server_.start();
    }

    // The member logs in on the login page; the code of the redirect is exchanged and kept.
    void authorise() {
        const std::string state = NewAuthorisationState();
        httplib::Client browser("127.0.0.1", server_.port());
        const auto page =
            browser.Get(AuthoriseAddress(server_.url(""), kCredential.appKey, kRedirect, state)
                            .substr(server_.url("").size()));
        ASSERT_TRUE(page);
        ASSERT_NE(page->body.find("id=\"login\""), std::string::npos);
        // Posting the login form answers 302. Its Location is the redirect carrying the code and
        // the state.
        const auto login =
            browser.Post("/oauth/authorize", httplib::Params{{"client_id", kCredential.appKey},
                                                             {"redirect_uri", kRedirect},
                                                             {"state", state},
                                                             {"loginId", "buyer01"},
                                                             {"password", "tallow-2013"}});
        ASSERT_TRUE(login);
        ASSERT_EQ(login->status, 302);
        const AuthorisationReply reply =
            ReadAuthorisationReply(login->get_header_value("Location"), kRedirect, state);
        ASSERT_FALSE(reply.code.empty()) << reply.error;
        const TokenExchange exchange =
            ExchangeAuthorisationCode(server_.url(""), kCredential, kRedirect, reply.code, 5);
        ASSERT_TRUE(exchange.done) << exchange.error;
        EXPECT_EQ(exchange.token.memberId, "b2b-2200000001");
        // A code is good once.
        EXPECT_FALSE(
            ExchangeAuthorisationCode(server_.url(""), kCredential, kRedirect, reply.code, 5).done);
        MemberTokens tokens;
        tokens[kCredential.appKey] = exchange.token;
        // The token is saved to the file, because the keeper reads its tokens from there.
        ASSERT_TRUE(SaveMemberTokens(tokenFile_, tokens));
    }

    // Load, edit, save: a keeper built afterwards sees the edited token.
    void editToken(const std::function<void(MemberToken&)>& edit) {
        MemberTokens tokens = LoadMemberTokens(tokenFile_);
        edit(tokens[kCredential.appKey]);
        ASSERT_TRUE(SaveMemberTokens(tokenFile_, tokens));
    }

    MemberTokenKeeperOptions keeperOptions() {
        MemberTokenKeeperOptions options;
        options.tokenFile = tokenFile_;
        options.gatewayHost = server_.url("");
        options.credentials = {kCredential};
        options.timeoutSeconds = 5;
        // Workers may call say from several threads, so messages are collected under the mutex.
        options.say = [this](const std::string& message) {
            std::lock_guard lock(mutex_);
            said_.push_back(message);
        };
        return options;
    }

    testing_support::TempDir dir_;
    // Initialised from dir_, which is declared above it and so already exists.
    const std::string tokenFile_ = MemberTokenFilePath(dir_.file("options/options.ini"));
    std::unique_ptr<simulator::MemberAuthorisation> authorisation_;
    std::unique_ptr<simulator::ProductInfoGateway> gateway_;
    testing_support::LoopbackServer server_;
    std::mutex mutex_;
    std::vector<std::string> said_;
};

} // namespace

TEST_F(MemberTokenKeeperTest, WorkersNeedingARefreshAtOnceShareOne) {
    authorise();
    // An access expiry of 0 makes the keeper treat the token as expired without asking the
    // gateway.
    editToken([](MemberToken& token) { token.accessExpiresMs = 0; }); // expired on our side
    MemberTokenKeeper keeper(keeperOptions());
    std::vector<std::string> seen(8);
    std::vector<std::thread> workers;
    std::atomic<bool> go{false};
    // All eight threads spin until go is set, so their requests overlap as closely as possible.
    for (std::size_t i = 0; i < seen.size(); ++i)
        workers.emplace_back([&, i] {
            while (!go)
                std::this_thread::yield();
            seen[i] = keeper.accessToken(kCredential.appKey);
        });
    go = true;
    for (std::thread& worker : workers)
        worker.join();
    // The simulator granted one refresh and the keeper counted one, however many threads asked.
    EXPECT_EQ(authorisation_->refreshGrants(), 1);
    EXPECT_EQ(keeper.refreshes(), 1);
    for (const std::string& token : seen)
        EXPECT_EQ(token, seen.front());
    // The single shared token is accepted by the simulator.
    EXPECT_EQ(authorisation_->check(kCredential.appKey, seen.front()),
              simulator::MemberAuthorisation::TokenState::Valid);
    // The new token is on disk at once.
    EXPECT_EQ(LoadMemberTokens(tokenFile_).at(kCredential.appKey).accessToken, seen.front());
}

// Here the token looks valid locally; only the gateway's refusal shows it has expired. The keeper
// must refresh once for all four workers, and each must then retry.
TEST_F(MemberTokenKeeperTest, TokenExpiringMidRunIsRefreshedOnceAndEveryProductComes) {
    authorise();
    MemberTokenKeeper keeper(keeperOptions());
    const ApiCredentialList credentials = {kCredential};
    RecordingWorkerHost host;
    const auto fetch = [&](int number) {
        // Each worker has its own context but shares the one keeper.
        WorkerContext ctx(number, host, credentials, server_.url(""));
        ctx.productApi = ProductApi::CrossProductInfo;
        ctx.tokens = &keeper;
        ctx.fetchTimeoutSeconds = 5;
        ctx.productNumber = number;
        const std::string id = "61000000000" + std::to_string(number);
        // A product counts as fetched only if the answer's productID equals the id asked for.
        return RequestProductInfo(ctx, id) && ctx.productInfo &&
               JsonText(*ctx.productInfo, "productID") == id;
    };
    ASSERT_TRUE(fetch(1));
    authorisation_->expireAccessTokens(); // the gateway now refuses the token we hold
    std::atomic<int> fetched{0};
    std::vector<std::thread> workers;
    for (int number = 2; number <= 5; ++number)
        workers.emplace_back([&, number] { fetched += fetch(number) ? 1 : 0; });
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(fetched, 4);
    EXPECT_EQ(authorisation_->refreshGrants(), 1);
    // Refusal and refresh are handled silently, with no line to the host.
    EXPECT_TRUE(host.lines().empty()); // no retry, no failure
    // Each product was answered once; the refused tries are the only repeats.
    int answered = 0;
    for (const auto& request : gateway_->requests())
        answered += authorisation_->check(request.appKey, request.accessToken) ==
                    simulator::MemberAuthorisation::TokenState::Valid;
    EXPECT_EQ(answered, 4); // products 2 to 5 with the new token (product 1's token expired)
}

TEST_F(MemberTokenKeeperTest, RunOutRefreshTokenAsksForAuthorisationOnce) {
    authorise();
    editToken([](MemberToken& token) {
        // A refresh expiry of 1 ms after the epoch has long run out, so no refresh can be tried.
        token.accessExpiresMs = 0;
        token.refreshExpiresMs = 1;
    });
    MemberTokenKeeper keeper(keeperOptions());
    EXPECT_EQ(keeper.accessToken(kCredential.appKey), "");
    // The second call is also empty, and the message below is still said only once.
    EXPECT_EQ(keeper.accessToken(kCredential.appKey), "");
    // The keeper never tried a refresh.
    EXPECT_EQ(authorisation_->refreshGrants(), 0);
    ASSERT_EQ(said_.size(), 1u);
    EXPECT_EQ(said_[0], AuthoriseAgainMessage(kCredential.appKey));
    // An app key with no token gives an empty token.
    EXPECT_EQ(keeper.accessToken("unknown"), "");
}
