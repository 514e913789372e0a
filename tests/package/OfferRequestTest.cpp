/*
 * Tests how one offer request is built and sent: the SHA-style signature over a base text, the
 * field list, the unencoded address and the 1-based rotation over credentials. RequestOffer is
 * then driven through a Worker, which pairs a RecordingWorkerHost with a WorkerContext, against a
 * loopback TestGateway. The gateway checks each signature and answers as its script says for the
 * n-th request. Each test checks three things: the app keys the gateway saw in order, the retry
 * and give-up lines the host recorded, and the cursor and document left in the context.
 */
#include "package/OfferRequest.h"
#include "RecordingWorkerHost.h"
#include "support/LoopbackServer.h"
#include "text/Digest.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

using namespace package;
using namespace text::literals;
using package_test::RecordingWorkerHost;
using testing_support::LoopbackServer;

// The expected value is a fixed 40-digit uppercase hex digest for this secret and base text, so
// any change to the digest or its hex case fails here.
TEST(ApiSignature, AgreesWithThePublishedVector) {
    EXPECT_EQ(ApiSignature("test123", "param2/1/system/currentTime/1000000a1b2"),
              "33E54F4F7B989E3E0E912D3FBD2F1A03CA7CCE88");
}

TEST(OfferRequest, FieldListHasTheThirtyNineNames) {
    const std::string fields = kOfferFieldList;
    // 39 names means 38 commas; the checked prefix is 36 characters and "gmtExpire,skuPics" is 17,
    // so the first three and last two names are pinned exactly.
    EXPECT_EQ(std::count(fields.begin(), fields.end(), ',') + 1, 39);
    EXPECT_EQ(fields.substr(0, 36), "offerId,isPrivate,privateProperties,");
    EXPECT_NE(fields.find(",postCategryId,"), std::string::npos);
    EXPECT_EQ(fields.substr(fields.size() - 17), "gmtExpire,skuPics");
}

TEST(OfferRequest, BaseTextJoinsPathKeyAndSortedParametersWithoutSeparators) {
    const ApiCredential credential{"K", "secret"};
    // The parameters follow in ascending byte order of their names: "_aop_responseFormat" (0x5F)
    // sorts before "offerId" (0x6F) and "returnFields" (0x72). Each name is glued to its value
    // with no separator, and the format parameter contributes its name only, since its value is
    // empty.
    EXPECT_EQ(SignatureBaseText("123", credential),
              std::string("param2/1/cn.alibaba.open/offer.get/K_aop_responseFormatofferId123"
                          "returnFields") +
                  kOfferFieldList);
}

TEST(OfferRequest, AddressCarriesEverythingUnencoded) {
    const ApiCredential credential{"1234567", "abcdefghijkl"};
    const std::string signature = OfferSignature("5 6,7", credential);
    EXPECT_EQ(signature, ApiSignature("abcdefghijkl", SignatureBaseText("5 6,7", credential)));
    EXPECT_EQ(signature.size(), 40u);
    EXPECT_EQ(signature.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    // The space and comma in the offer id stay raw. The format parameter has no "=", and the
    // signature comes last in the address.
    EXPECT_EQ(BuildOfferUrl("gw.example:8080", "5 6,7", credential),
              std::string("http://gw.example:8080/openapi/param2/1/cn.alibaba.open/offer.get/"
                          "1234567?offerId=5 6,7&returnFields=") +
                  kOfferFieldList + "&_aop_responseFormat&_aop_signature=" + signature);
}

TEST(OfferRequest, RotationStepWrapsAfterTheLastCredential) {
    int cursor = 0;
    std::vector<int> positions;
    for (int i = 0; i < 7; ++i)
        positions.push_back(NextCredentialPosition(cursor, 3));
    // The cursor holds the last position used, so starting from 0 with three credentials gives 1,
    // 2, 3 and then wraps to 1; with one credential every step gives 1.
    EXPECT_EQ(positions, (std::vector<int>{1, 2, 3, 1, 2, 3, 1}));
    cursor = 0;
    EXPECT_EQ(NextCredentialPosition(cursor, 1), 1);
    EXPECT_EQ(NextCredentialPosition(cursor, 1), 1);
}

namespace {

const char kGoodAnswer[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<rsp><Responses><Response><Result><result><toReturn><subject>Cup</subject></toReturn></result>
</Result></Response></Responses></rsp>)";

// Any answer of this shape is one that RequestOffer treats as failed and retries; the message
// lands under msg for the tests to read.
std::string ErrorAnswer(const std::string& message) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<error_response><code>400</code><msg>" +
           message + "</msg></error_response>";
}

// An Open API gateway on loopback: it checks every signature with the secret of the app key
// (an error answer with msg when it does not match) and otherwise answers as `script` says for
// the n-th request (0-based). It records the app keys it saw, in order.
class TestGateway {
public:
    // Empty sends no content, Garbage sends non-XML, and Slow sleeps 1.5 s, past the 1 s time-out
    // one test sets.
    enum class Answer { Good, Error, Empty, Garbage, Slow };

    explicit TestGateway(std::map<std::string, std::string> secrets)
        : secrets_(std::move(secrets)) {
        // The capture group yields the app key as matches[1]; the dots are escaped so that only
        // this exact path matches.
        server_.server().Get(R"(/openapi/param2/1/cn\.alibaba\.open/offer\.get/(.*))",
                             [this](const httplib::Request& request, httplib::Response& response) {
                                 handle(request, response);
                             });
        server_.start();
    }

    std::string host() const { return server_.hostPort(); }
    std::vector<std::string> keys() const {
        std::lock_guard lock(mutex_);
        return keys_;
    }
    // The script is called on the server's thread, so tests replace it before the first request is
    // sent.
    std::function<Answer(std::size_t)> script = [](std::size_t) { return Answer::Good; };

private:
    void handle(const httplib::Request& request, httplib::Response& response) {
        const std::string key = request.matches[1];
        std::size_t index = 0;
        {
            std::lock_guard lock(mutex_);
            // The index and the recorded key are taken together under the lock, so a request
            // refused for its signature still uses up an index in the script.
            index = keys_.size();
            keys_.push_back(key);
        }
        // The gateway's rule: URL path, app key, then each parameter name followed by its
        // value in ascending byte order of the names.
        std::string base = "param2/1/cn.alibaba.open/offer.get/" + key;
        std::string signature;
        // httplib keeps query parameters in a multimap, so they come out in ascending name order,
        // matching the order the client signs in.
        for (const auto& [name, value] : request.params) {
            if (name == "_aop_signature")
                signature = value;
            else
                base += name + value;
        }
        const auto secret = secrets_.find(key);
        // An unknown key or a wrong signature gets the error answer without consulting the script.
        if (secret == secrets_.end() || signature != ApiSignature(secret->second, base)) {
            response.set_content(ErrorAnswer("invalid signature"), "text/xml");
            return;
        }
        switch (script(index)) {
        case Answer::Good:
            response.set_content(kGoodAnswer, "text/xml");
            break;
        case Answer::Error:
            response.set_content(ErrorAnswer("App key is not allowed"), "text/xml");
            break;
        case Answer::Empty:
            break;
        case Answer::Garbage:
            response.set_content("<html><body>gateway busy</body>", "text/html");
            break;
        case Answer::Slow:
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            response.set_content(kGoodAnswer, "text/xml");
            break;
        }
    }

    const std::map<std::string, std::string> secrets_;
    mutable std::mutex mutex_;
    std::vector<std::string> keys_;
    LoopbackServer server_; // last: stops before the members its handlers read
};

const ApiCredentialList kThree = {{"keyA", "secretA"}, {"keyB", "secretB"}, {"keyC", "secretC"}};

// A repeated app key keeps the secret of its last occurrence.
std::map<std::string, std::string> SecretsOf(const ApiCredentialList& credentials) {
    std::map<std::string, std::string> secrets;
    for (const ApiCredential& c : credentials)
        secrets[c.appKey] = c.appSecret;
    return secrets;
}

// The retry line written once per failed attempt that is followed by another one; the thread and
// product are plain decimal, and the line ends in CRLF.
std::string RetryLine(int thread, int product) {
    return "线程："_gbk + std::to_string(thread) + "  第"_gbk + std::to_string(product) +
           "个宝贝下载失败！正在重试！\r\n"_gbk;
}

// Same prefix as the retry line; this one is written only after the last credential attempt fails.
std::string GiveUpLine(int thread, int product) {
    return "线程："_gbk + std::to_string(thread) + "  第"_gbk + std::to_string(product) +
           "个宝贝下载失败！####################请联系工具开始页下方的在线客服！\r\n"_gbk;
}

struct Worker {
    Worker(const ApiCredentialList& credentials, const std::string& gateway, int thread = 2)
        : context(thread, host, credentials, gateway) {
        context.fetchTimeoutSeconds = 5;
    }
    // The product number goes into the log lines; the result is false only when the run was
    // stopped at a safe point.
    bool request(int product, const std::string& offerId = "123") {
        context.productNumber = product;
        return RequestOffer(context, offerId);
    }

    RecordingWorkerHost host;
    WorkerContext context;
};

} // namespace

TEST(RequestOffer, EachGoodProductTakesTheNextCredential) {
    TestGateway gateway(SecretsOf(kThree));
    Worker worker(kThree, gateway.host());
    for (int product = 1; product <= 4; ++product) {
        ASSERT_TRUE(worker.request(product));
        EXPECT_EQ(
            worker.context.document.textAt("rsp/Responses/Response/Result/result/toReturn/subject"),
            "Cup");
    }
    EXPECT_EQ(gateway.keys(), (std::vector<std::string>{"keyA", "keyB", "keyC", "keyA"}));
    EXPECT_TRUE(worker.host.lines().empty());
    // Four products over three keys used 1, 2, 3, 1, so the cursor stands at 1.
    EXPECT_EQ(worker.context.credentialCursor, 1);
}

TEST(RequestOffer, ErrorsEverywhereCostNPlusOneRequestsThenGiveUp) {
    TestGateway gateway(SecretsOf(kThree));
    gateway.script = [](std::size_t index) {
        return index == 0 || index == 5 ? TestGateway::Answer::Good : TestGateway::Answer::Error;
    };
    Worker worker(kThree, gateway.host(), 3);
    ASSERT_TRUE(worker.request(1)); // good with keyA: the cursor stands at 1
    // One good answer at keyA, then keys B, C, A, B fail: N + 1 = 4 requests, 3 retry lines and a
    // give-up line. After the give-up the cursor is reset to 0 and the error answer stays in the
    // document.
    ASSERT_TRUE(worker.request(2)); // keyB, keyC, keyA, keyB all answer errors
    EXPECT_EQ(worker.context.retryCount, 3);
    EXPECT_EQ(worker.context.credentialCursor, 0);
    EXPECT_EQ(worker.context.document.textAt("@1/msg"), "App key is not allowed");
    ASSERT_TRUE(worker.request(3)); // starts again at the first credential
    EXPECT_EQ(gateway.keys(),
              (std::vector<std::string>{"keyA", "keyB", "keyC", "keyA", "keyB", "keyA"}));
    EXPECT_EQ(worker.host.lines(), (std::vector<std::string>{RetryLine(3, 2), RetryLine(3, 2),
                                                             RetryLine(3, 2), GiveUpLine(3, 2)}));
}

TEST(RequestOffer, GoodLastRetryKeepsTheCursorAndWritesNoGiveUp) {
    TestGateway gateway(SecretsOf(kThree));
    gateway.script = [](std::size_t index) {
        return index < 3 ? TestGateway::Answer::Error : TestGateway::Answer::Good;
    };
    Worker worker(kThree, gateway.host());
    ASSERT_TRUE(worker.request(7));
    // Indexes 0–2 fail and index 3 succeeds with keyA, so there are three retries, no give-up
    // line, and the good answer replaces the error in the document.
    EXPECT_EQ(gateway.keys(), (std::vector<std::string>{"keyA", "keyB", "keyC", "keyA"}));
    EXPECT_EQ(worker.host.lines(),
              (std::vector<std::string>{RetryLine(2, 7), RetryLine(2, 7), RetryLine(2, 7)}));
    EXPECT_EQ(worker.context.credentialCursor, 1);
    EXPECT_EQ(worker.context.document.textAt("@1/msg"), "");
}

TEST(RequestOffer, BadSignatureCountsAsAnErrorAnswer) {
    // The second credential's secret is not the one the gateway knows.
    const ApiCredentialList credentials = {{"keyA", "secretA"}, {"keyB", "wrong"}};
    TestGateway gateway(SecretsOf(kThree));
    gateway.script = [](std::size_t) { return TestGateway::Answer::Good; };
    Worker worker(credentials, gateway.host());
    ASSERT_TRUE(worker.request(1)); // keyA
    // The wrong secret for keyB makes the gateway refuse it, which RequestOffer counts like any
    // error answer and retries with the next key.
    ASSERT_TRUE(worker.request(2)); // keyB refused, keyA good
    EXPECT_EQ(gateway.keys(), (std::vector<std::string>{"keyA", "keyB", "keyA"}));
    EXPECT_EQ(worker.host.lines(), std::vector<std::string>{RetryLine(2, 2)});
}

TEST(RequestOffer, SingleFailingCredentialIsAskedTwice) {
    const ApiCredentialList one = {{"keyA", "secretA"}};
    TestGateway gateway(SecretsOf(one));
    gateway.script = [](std::size_t) { return TestGateway::Answer::Error; };
    Worker worker(one, gateway.host());
    ASSERT_TRUE(worker.request(1));
    // With one credential, N + 1 is two requests to the same key.
    EXPECT_EQ(gateway.keys(), (std::vector<std::string>{"keyA", "keyA"}));
    EXPECT_EQ(worker.host.lines(), (std::vector<std::string>{RetryLine(2, 1), GiveUpLine(2, 1)}));
}

TEST(RequestOffer, AnswersWithoutErrorTextCountAsGood) {
    using Answer = TestGateway::Answer;
    for (Answer answer : {Answer::Empty, Answer::Garbage, Answer::Slow}) {
        TestGateway gateway(SecretsOf(kThree));
        gateway.script = [answer](std::size_t) { return answer; };
        Worker worker(kThree, gateway.host());
        worker.context.fetchTimeoutSeconds = 1; // the slow answer comes after the time-out
        ASSERT_TRUE(worker.request(1));
        // An empty, unparsable or timed-out answer has no error text, so it is taken as good after
        // one request and no retry.
        EXPECT_EQ(gateway.keys().size(), 1u) << static_cast<int>(answer);
        EXPECT_TRUE(worker.host.lines().empty());
        EXPECT_EQ(
            worker.context.document.textAt("rsp/Responses/Response/Result/result/toReturn/subject"),
            "");
    }
}

TEST(RequestOffer, UnreachableGatewayCountsAsAnEmptyAnswer) {
    std::string host;
    {
        LoopbackServer closed;
        closed.start();
        // The server is destroyed at the end of the block, leaving a port on which nothing accepts
        // connections.
        host = closed.hostPort();
    } // nothing listens there any more
    Worker worker(kThree, host);
    worker.context.document.load(ErrorAnswer("left from the last product"));
    ASSERT_TRUE(worker.request(1));
    // The earlier error document is replaced by an empty one, and no retry is made.
    EXPECT_EQ(worker.context.document.root(), 0u); // emptied by the load of nothing
    EXPECT_TRUE(worker.host.lines().empty());
}

TEST(RequestOffer, StopAtTheSafePointAfterARequestWritesNothingMore) {
    TestGateway gateway(SecretsOf(kThree));
    gateway.script = [](std::size_t) { return TestGateway::Answer::Error; };
    Worker worker(kThree, gateway.host());
    worker.host.stopAfterSafePoints = 1; // the first retry's answer meets a stopped run
    EXPECT_FALSE(worker.request(1));
    // Both the first request and its retry reached the gateway, yet the stop at the safe point
    // keeps even the retry line from being written.
    EXPECT_EQ(gateway.keys().size(), 2u);
    EXPECT_TRUE(worker.host.lines().empty());
}

TEST(RequestOffer, NoCredentialAsksNothing) {
    TestGateway gateway({});
    const ApiCredentialList none;
    Worker worker(none, gateway.host());
    worker.context.document.load(kGoodAnswer);
    ASSERT_TRUE(worker.request(1));
    EXPECT_TRUE(gateway.keys().empty());
    // With no credentials nothing is sent, and the document loaded before is emptied.
    EXPECT_EQ(worker.context.document.root(), 0u);
}
