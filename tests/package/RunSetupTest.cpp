/*
 * Checks that BuildRunSetup combines the options file's NETWORK section, the server settings, the
 * credentials, the package options, the form and the package path into one RunSetup, and that it
 * reads the file afresh on each call. The test rewrites the file between two builds and expects
 * the second result to follow only the new file, including the process-wide trusted certificate
 * path that net::TrustedCertificateFile reads back.
 */
#include "package/RunSetup.h"

#include "net/TrustedCertificates.h"
#include "support/TempDir.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>

#include <fstream>

namespace package {
namespace {

using namespace text::literals;

// Binary mode keeps the "\r\n" line ends exactly as given, so the file holds the very bytes the
// test names.
void WriteIni(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Every run reads the options file's network section anew: a change made between two runs
// reaches the second one; the front end's own keys and form go in as they are.
TEST(RunSetup, EachRunReadsTheSettingsAsTheyStandThen) {
    testing_support::TempDir dir;
    const std::string ini = dir.file("options.ini");
    RunSources sources;
    sources.optionsPath = ini;
    sources.server.gateway = "127.0.0.1:9";
    sources.server.productApi = "product_api";
    sources.credentials = {{"k1", "s1"}};
    sources.options.packageType = 4;
    sources.form.hyperlinkReplacement = "x";
    sources.packagePath = "/tmp/out/goods.csv";

    WriteIni(ini, "[NETWORK]\r\npictures_at_once=2\r\nca_file=/tmp/first.pem\r\n");
    RunSetup first = BuildRunSetup(sources);
    EXPECT_EQ(first.config.credentials.size(), 1u);
    EXPECT_EQ(first.config.gatewayHost, "127.0.0.1:9");
    EXPECT_EQ(first.config.sourceOperation, "product_api");
    EXPECT_EQ(first.values.productSource, "product_api");
    EXPECT_TRUE(first.config.keepAlive);
    EXPECT_EQ(first.config.picturesAtOnce, 2);
    EXPECT_EQ(net::TrustedCertificateFile(), "/tmp/first.pem");
    EXPECT_EQ(first.values.packageType, 4);
    EXPECT_EQ(first.values.packagePath, "/tmp/out/goods.csv");
    // The picture folder is the package path without its extension: "/tmp/out/goods.csv" gives
    // "/tmp/out/goods".
    EXPECT_EQ(first.values.pictureFolder, "/tmp/out/goods");
    EXPECT_EQ(first.values.hyperlinkReplacement, "x");

    // The rewritten file no longer has pictures_at_once or ca_file, so the second build must not
    // keep 2 or "/tmp/first.pem" from the first.
    WriteIni(ini, "[NETWORK]\r\nkeep_alive="_gbk + "假"_gbk + "\r\n");
    sources.credentials.push_back({"k2", "s2"});
    RunSetup second = BuildRunSetup(sources);
    EXPECT_EQ(second.config.credentials.size(), 2u);
    EXPECT_FALSE(second.config.keepAlive);
    EXPECT_EQ(second.config.picturesAtOnce, 4);
    EXPECT_EQ(net::TrustedCertificateFile(), "");
}

} // namespace
} // namespace package
