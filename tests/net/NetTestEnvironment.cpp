// Process set-up of the network tests: libcurl is set up before any test starts a thread, and
// at the end the tests wait for abandoned request workers to finish, so that the sanitizers see
// every thread end and every record released.

#include "net/FetchThreads.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

namespace {

class NetEnvironment : public ::testing::Environment {
public:
    void TearDown() override {
        EXPECT_TRUE(net::WaitForFetchThreads(std::chrono::seconds(10)))
            << "request worker threads still running at the end";
    }
};

const bool kSetUp = [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    ::testing::AddGlobalTestEnvironment(new NetEnvironment);
    return true;
}();

} // namespace

// The in-process test servers run inside the shared cpp-httplib library, which is not built
// with ThreadSanitizer: its own threads hand work to each other in ways the sanitizer cannot
// see, so reports whose stacks lie in that library are not about this program.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libcpp-httplib.so\n";
}
