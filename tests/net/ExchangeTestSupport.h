#pragma once
// Shared pieces of the exchange tests: a fixture that starts every test with an empty cookie
// store and ends it by checking that no request worker is left running, a stopwatch, and the
// header lines the engine sends by default.

#include "net/CookieStore.h"
#include "net/FetchThreads.h"
#include "net/RequestHeaders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace net_testing {

class ExchangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        net::CookieStore::instance().openFile("");
        net::CookieStore::instance().clear();
    }
    void TearDown() override {
        // Abandoned workers end on their own, promptly: their transfers were aborted.
        EXPECT_TRUE(net::WaitForFetchThreads(std::chrono::seconds(5)));
        net::CookieStore::instance().clear();
    }
};

class Stopwatch {
public:
    double seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

inline const std::string kRequestAgentLine = "User-Agent: " + std::string(net::kRequestAgent);
inline const std::string kPageAgentLine = "User-Agent: " + std::string(net::kPageAgent);
inline const std::string kRequestAcceptLine = "Accept: " + std::string(net::kRequestAccept);
inline const std::string kPageAcceptLine = "Accept: " + std::string(net::kPageAccept);
inline const std::string kLanguageLine = "Accept-Language: zh-cn";
inline const std::string kFormTypeLine = "Content-Type: application/x-www-form-urlencoded";

} // namespace net_testing
