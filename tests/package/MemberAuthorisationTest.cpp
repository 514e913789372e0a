// The member's authorisation: the login address, the reply read back, the token answers and
// the token file.

#include "package/AuthorisationAddress.h"
#include "package/MemberToken.h"
#include "support/TempDir.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <sys/stat.h>

using namespace package;
using namespace text::literals;

TEST(AuthorisationAddress, NamesTheAppTheRedirectAndTheState) {
    EXPECT_EQ(AuthoriseAddress("auth.1688.com", "7100231", "https://shop.example/cb?x=1", "s1"),
              "https://auth.1688.com/oauth/authorize?client_id=7100231&site=1688&redirect_uri="
              "https%3A%2F%2Fshop.example%2Fcb%3Fx%3D1&state=s1");
    EXPECT_EQ(AuthoriseAddress("http://127.0.0.1:8", "k", "r", "s").substr(0, 34),
              "http://127.0.0.1:8/oauth/authorize");
    // Each state is 32 characters and differs on every call.
    const std::string a = NewAuthorisationState();
    EXPECT_EQ(a.size(), 32u);
    EXPECT_NE(a, NewAuthorisationState());
}

TEST(AuthorisationAddress, RepliesThatAreNotOursAreRefused) {
    const std::string redirect = "https://shop.example/oauth/back";
    struct Case {
        std::string reply;
        std::string code; // empty: refused
    } cases[] = {
        {"https://shop.example/oauth/back?code=abc123&state=S", "abc123"},
        {"HTTPS://Shop.Example/oauth/back?state=S&code=a%2Db#top\r\n", "a-b"},
        {"  abc-123_x.y  ", "abc-123_x.y"},                           // the code alone
        {"https://shop.example/oauth/back?code=abc123&state=T", ""},  // another state
        {"https://shop.example/oauth/back?code=abc123", ""},          // no state
        {"https://evil.example/oauth/back?code=abc123&state=S", ""},  // another host
        {"https://shop.example:444/oauth/back?code=abc&state=S", ""}, // another port
        {"https://shop.example/oauth/other?code=abc123&state=S", ""}, // another path
        {"http://shop.example/oauth/back?code=abc123&state=S", ""},   // another scheme
        {"https://shop.example/oauth/back?error=access_denied&state=S", ""},
        {"https://shop.example/oauth/back?state=S", ""},
        {"code with spaces", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        const AuthorisationReply reply = ReadAuthorisationReply(c.reply, redirect, "S");
        EXPECT_EQ(reply.code, c.code) << c.reply;
        // Exactly one of code and error is set in every case.
        EXPECT_EQ(reply.error.empty(), !c.code.empty()) << c.reply;
    }
}

TEST(MemberToken, TokenAnswersOfBothGrants) {
    const long long now = 1'700'000'000'000;
    const TokenExchange code =
        ReadTokenAnswer(200,
                        R"({"access_token":"A1","expires_in":"36000","refresh_token":"R1",
            "refresh_token_timeout":"20240101083000123+0800","memberId":"b2b-1","aliId":"9"})",
                        now);
    ASSERT_TRUE(code.done);
    EXPECT_EQ(code.token.accessToken, "A1");
    // expires_in is given in seconds, as a string or a number. 36000 s adds 36,000,000 ms to now.
    EXPECT_EQ(code.token.accessExpiresMs, now + 36'000'000);
    EXPECT_EQ(code.token.refreshToken, "R1");
    // The timestamp is read as year to milliseconds plus a zone offset. The +0800 offset is taken
    // away to get the epoch milliseconds.
    EXPECT_EQ(code.token.refreshExpiresMs, 1'704'069'000'123); // 2024-01-01 00:30:00.123 UTC
    EXPECT_EQ(code.token.memberId, "b2b-1");

    // A refresh answer carries no refresh token: the held one stays.
    MemberToken held = code.token;
    held.redirectUri = "https://shop.example/cb";
    const TokenExchange refresh =
        ReadTokenAnswer(200, R"({"access_token":"A2","expires_in":3600})", now, held);
    ASSERT_TRUE(refresh.done);
    EXPECT_EQ(refresh.token.accessToken, "A2");
    EXPECT_EQ(refresh.token.refreshToken, "R1");
    EXPECT_EQ(refresh.token.refreshExpiresMs, held.refreshExpiresMs);
    EXPECT_EQ(refresh.token.memberId, "b2b-1");
    EXPECT_EQ(refresh.token.redirectUri, "https://shop.example/cb");

    // A first answer without a refresh token: usable until it expires, then authorise again.
    const TokenExchange bare = ReadTokenAnswer(200, R"({"access_token":"A3","expires_in":1})", now);
    ASSERT_TRUE(bare.done);
    EXPECT_TRUE(bare.token.refreshToken.empty());
    EXPECT_EQ(StateOf(bare.token, now), TokenState::Valid);
    // An expires_in of 1 gives now + 1000. At exactly that instant the token already counts as
    // expired.
    EXPECT_EQ(StateOf(bare.token, now + 1000), TokenState::Expired);
    // A refresh token without its expiry is taken until the gateway refuses it.
    const TokenExchange open =
        ReadTokenAnswer(200, R"({"access_token":"A","expires_in":1,"refresh_token":"R"})", now);
    EXPECT_EQ(open.token.refreshExpiresMs, std::numeric_limits<long long>::max());
    // With the access token expired but a refresh token that never runs out, the token is
    // renewable.
    EXPECT_EQ(StateOf(open.token, now + 5000), TokenState::Renewable);

    for (const char* refused :
         {R"({"error":"invalid_grant","error_description":"code is invalid or expired"})",
          R"({"expires_in":"36000"})", "<html>", ""}) {
        // Error answers, answers without access_token, non-JSON and empty bodies all fail and give
        // an error text.
        const TokenExchange exchange = ReadTokenAnswer(400, refused, now);
        EXPECT_FALSE(exchange.done) << refused;
        EXPECT_FALSE(exchange.error.empty()) << refused;
    }
    // Two millisecond digits instead of three, or a missing sign, both give 0.
    EXPECT_EQ(GatewayMomentMilliseconds("2024010108300012+0800"), 0);
    EXPECT_EQ(GatewayMomentMilliseconds("20240101083000123 0800"), 0);
}

TEST(MemberToken, FileIsTheOwnersAloneAndRoundTrips) {
    testing_support::TempDir dir;
    const std::string options = dir.file("options/options.ini");
    // Derived from the options file path, in a folder that does not exist yet.
    const std::string path = MemberTokenFilePath(options);
    // A missing file reads as no tokens.
    EXPECT_TRUE(LoadMemberTokens(path).empty());
    MemberTokens tokens;
    // Field order, as the checks below show: access token, access expiry, refresh token, refresh
    // expiry, member id, redirect.
    tokens["7100231"] = {"A1", 10, "R1", 20, "b2b-1", "https://shop.example/cb"};
    ASSERT_TRUE(SaveMemberTokens(path, tokens));
    const MemberTokens read = LoadMemberTokens(path);
    ASSERT_EQ(read.count("7100231"), 1u);
    const MemberToken& token = read.at("7100231");
    EXPECT_EQ(token.accessToken, "A1");
    EXPECT_EQ(token.accessExpiresMs, 10);
    EXPECT_EQ(token.refreshToken, "R1");
    EXPECT_EQ(token.refreshExpiresMs, 20);
    EXPECT_EQ(token.memberId, "b2b-1");
    EXPECT_EQ(token.redirectUri, "https://shop.example/cb");
    struct stat file {};
    ASSERT_EQ(stat(path.c_str(), &file), 0);
    // Only the owner may read and write the file, and only the owner may enter its folder.
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(std::filesystem::path(path).parent_path().c_str(), &file), 0);
    EXPECT_EQ(file.st_mode & 0777, 0700u);
}
