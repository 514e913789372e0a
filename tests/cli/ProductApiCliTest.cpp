// End-to-end: tallowmere-cli with the JSON product operations against the simulator: the
// member's authorisation on the command line, the test table of the four operations, and the
// demo list's package through the distribution operation, field for field the package of the
// legacy operation.

#include "package/AuthorisationAddress.h"
#include "package/MemberToken.h"
#include "simulator/Marketplace.h"
#include "simulator/MemberAuthorisation.h"
#include "simulator/ProductInfoGateway.h"
#include "support/LoopbackServer.h"
#include "support/PackageRows.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>

using namespace text::literals;
using testing_support::ReadFileBytes;
using testing_support::RunProcess;
using testing_support::WriteFileBytes;

namespace {

const std::string kRedirect = "https://shop.example/oauth/back";
const std::string kFailingId = "699999999999"; // the demo list's product that fails

using Rows = testing_support::PackageRows;

// The rows of a package after its header, by the product's subject; the main pictures' names
// (new for every run) made alike.
std::map<std::string, std::vector<std::string>> PackageRows(const std::string& file, int type) {
    std::string text = file;
    char separator = ',';
    std::size_t headerLines = 3;
    if (type == 4) {
        std::u16string utf16;
        for (std::size_t i = 2; i + 1 < file.size() - 2; i += 2)
            utf16 += static_cast<char16_t>(static_cast<unsigned char>(file[i]) |
                                           static_cast<unsigned char>(file[i + 1]) << 8);
        text = text::Utf16ToGbk(utf16);
        for (int line = 0; line < 3; ++line)
            text = text.substr(text.find('\n') + 1);
        separator = '\t';
        headerLines = 0;
    }
    text = std::regex_replace(text, std::regex("[0-9a-f]{32}"), "PICTURE");
    std::map<std::string, std::vector<std::string>> rows;
    const Rows all = testing_support::SplitPackageRows(text, separator);
    for (std::size_t r = headerLines; r < all.size(); ++r)
        rows[all[r].at(type == 4 ? 1 : 0)] = all[r];
    return rows;
}

class ProductApiCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        simulator::MarketplaceOptions market;
        market.failingOffers = {kFailingId};
        marketplace_ = std::make_unique<simulator::Marketplace>(market);
        authorisation_ = std::make_unique<simulator::MemberAuthorisation>(
            market.credentials, simulator::MemberAuthorisationOptions{});
        simulator::ProductInfoOptions options;
        options.declined = {"7100232:cpsMedia.productInfo"};
        products_ =
            std::make_unique<simulator::ProductInfoGateway>(market, options, authorisation_.get());
        marketplace_->registerRoutes(server_.server());
        authorisation_->registerRoutes(server_.server());
        products_->registerRoutes(server_.server());
        server_.start();
        for (const simulator::Credential& credential : market.credentials)
            keys_.push_back(credential.appKey);
        std::filesystem::create_directory(dir_.file("out"));
        std::filesystem::copy_file(
            std::string(TALLOWMERE_SOURCE_DIR) + "/resources/demo/products.txt", list_);
    }

    void writeOptions(int type, const std::string& api) {
        WriteFileBytes(ini_,
                       "[DL_PIC]\r\ndownload=真\r\ntaobao_only=假\r\nfall=3\r\nqcl=2\r\n"
                       "[SAVE]\r\ntype="_gbk +
                           std::to_string(type) + "\r\n[SERVER]\r\npreset=" + server_.url("") +
                           "\r\ngateway=" + server_.url("") + "\r\nauth_host=" + server_.url("") +
                           "\r\nproduct_api=" + api + "\r\n");
    }

    testing_support::ProcessResult cli(std::vector<std::string> args, std::string input = {}) {
        args.push_back("--options");
        args.push_back(ini_);
        testing_support::ProcessOptions options;
        options.input = std::move(input);
        options.timeoutSeconds = 60;
        return RunProcess(TALLOWMERE_CLI, args, options);
    }

    // The member logs in on the simulator's page; the code of the redirect, as a user copies it.
    std::string loginCode(const std::string& appKey) {
        httplib::Client browser("127.0.0.1", server_.port());
        const auto login =
            browser.Post("/oauth/authorize", httplib::Params{{"client_id", appKey},
                                                             {"redirect_uri", kRedirect},
                                                             {"state", "copied"},
                                                             {"loginId", "buyer01"},
                                                             {"password", "tallow-2013"}});
        EXPECT_TRUE(login && login->status == 302);
        return login ? package::ReadAuthorisationReply(login->get_header_value("Location"),
                                                       kRedirect, "copied")
                           .code
                     : std::string();
    }

    std::map<std::string, std::vector<std::string>> package(int type, const std::string& api,
                                                            std::string* out = nullptr) {
        writeOptions(type, api);
        // One package path for both operations, so the local picture links agree.
        const std::string file = dir_.file("out/goods.csv");
        const auto result = cli({"package", "--list", list_, "--out", file});
        EXPECT_EQ(result.exitCode, 0) << result.err << result.out;
        if (out != nullptr)
            *out = result.out;
        return PackageRows(ReadFileBytes(file), type);
    }

    testing_support::TempDir dir_;
    std::unique_ptr<simulator::Marketplace> marketplace_;
    std::unique_ptr<simulator::MemberAuthorisation> authorisation_;
    std::unique_ptr<simulator::ProductInfoGateway> products_;
    testing_support::LoopbackServer server_; // stops before the handlers' objects go
    std::vector<std::string> keys_;
    const std::string ini_ = dir_.file("options.ini");
    const std::string list_ = dir_.file("list.txt");
};

} // namespace

TEST_F(ProductApiCliTest, AuthoriseEveryKeyThenTheDistributionPackageEqualsTheLegacyOne) {
    writeOptions(5, "offer.get");
    // The first authorisation needs the redirect address; the reply may be the code alone.
    const auto missing = cli({"credentials", "authorise", "--key", keys_[0]}, "x\n");
    EXPECT_EQ(missing.exitCode, 2);
    for (const std::string& key : keys_) {
        const auto result = cli({"credentials", "authorise", "--key", key, "--redirect", kRedirect},
                                loginCode(key) + "\n");
        ASSERT_EQ(result.exitCode, 0) << result.err << result.out;
        EXPECT_NE(result.out.find("/oauth/authorize?client_id=" + key), std::string::npos);
        EXPECT_NE(result.out.find("AppKey " + key + "：已授权 会员 b2b-2200000001，有效期至 "),
                  std::string::npos)
            << result.out;
    }
    EXPECT_EQ(authorisation_->codeGrants(), 3);
    // Another state than ours is refused, and the stored redirect address is used again.
    const auto foreign = cli({"credentials", "authorise", "--key", keys_[0]},
                             kRedirect + "?code=abc&state=not-ours\n");
    EXPECT_EQ(foreign.exitCode, 5);
    EXPECT_NE(foreign.err.find("state"), std::string::npos) << foreign.err;

    const auto list = cli({"credentials", "list"});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    EXPECT_NE(list.out.find(keys_[2] + "\t"), std::string::npos);
    EXPECT_NE(list.out.find("已授权 会员 b2b-2200000001"), std::string::npos) << list.out;

    // No token reached any output.
    const package::MemberTokens tokens =
        package::LoadMemberTokens(package::MemberTokenFilePath(ini_));
    ASSERT_EQ(tokens.size(), 3u);
    for (const auto& [key, token] : tokens) {
        EXPECT_EQ(list.out.find(token.accessToken), std::string::npos);
        EXPECT_EQ(list.out.find(token.refreshToken), std::string::npos);
    }

    // The test table: every operation of every key, the legacy one usable, the distribution
    // one usable once the product is pushed, cpsMedia refused to the second key.
    const auto test = cli({"credentials", "test", "--timeout", "5"});
    EXPECT_EQ(test.exitCode, 0) << test.err << test.out;
    EXPECT_NE(test.out.find(keys_[0] + "\tproduct.get\t可以使用"), std::string::npos) << test.out;
    EXPECT_NE(test.out.find(keys_[1] + "\tcpsMedia.productInfo\t缺少权限：请申请 "
                                       "com.alibaba.product:alibaba.cpsMedia.productInfo"),
              std::string::npos)
        << test.out;
    EXPECT_NE(test.out.find(keys_[0] + "\tcross.productInfo\t可以使用（宝贝不在铺货列表中"),
              std::string::npos);
    EXPECT_NE(test.out.find("可以使用的接口：product_api=offer.get（正在使用）"),
              std::string::npos);

    // The demo list through both operations, both package types.
    for (int type : {5, 4}) {
        const auto legacy = package(type, "offer.get");
        std::string log;
        const auto distribution = package(type, "cross.productInfo", &log);
        ASSERT_EQ(legacy.size(), 7u);
        ASSERT_EQ(distribution.size(), legacy.size());
        std::set<std::size_t> differing;
        for (const auto& [subject, row] : legacy) {
            ASSERT_EQ(distribution.count(subject), 1u) << subject;
            const auto& other = distribution.at(subject);
            ASSERT_EQ(other.size(), row.size());
            for (std::size_t c = 0; c < row.size(); ++c) {
                if (row[c] == other[c])
                    continue;
                differing.insert(c);
                if (type == 4 && c == 11) { // the SKUs' sale count is not carried
                    EXPECT_EQ(std::regex_replace(row[c], std::regex("\"saleCount\":7"),
                                                 "\"saleCount\":0"),
                              other[c]);
                }
            }
        }
        // Type 4: termOfferProcess, the SKUs' sale count, the colour pictures of colours no SKU
        // has, and amountOnSale (the JSON form has one quantity on sale, the legacy two).
        const std::set<std::size_t> notCarried =
            type == 5 ? std::set<std::size_t>{} : std::set<std::size_t>{6, 11, 12, 15};
        EXPECT_EQ(differing, notCarried);
        if (type == 5) {
            EXPECT_NE(log.find("个宝贝不在铺货列表中，正在加入铺货列表后重试！"), std::string::npos)
                << log;
            EXPECT_NE(log.find("个宝贝 开放平台答复：500_002 Offer not found"), std::string::npos)
                << log;
        }
    }
}
