// Process set-up of the package tests: libcurl is set up before any test starts a thread, and
// at the end the tests wait for abandoned fetch threads, so that the sanitizers see every
// thread end.

#include "net/FetchThreads.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

namespace {

class PackageEnvironment : public ::testing::Environment {
public:
    void TearDown() override {
        EXPECT_TRUE(net::WaitForFetchThreads(std::chrono::seconds(10)))
            << "fetch threads still running at the end";
    }
};

const bool kSetUp = [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    ::testing::AddGlobalTestEnvironment(new PackageEnvironment);
    return true;
}();

} // namespace
