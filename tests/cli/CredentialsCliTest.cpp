// End-to-end: tallowmere-cli credentials against the marketplace simulator on loopback: keys
// added, listed, removed and tested, every exit code, and no secret in any output or in any
// file but the document that keeps it.

#include "collect/ListFile.h"
#include "simulator/Marketplace.h"
#include "support/LoopbackServer.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

using testing_support::ProcessResult;
using testing_support::ReadFileBytes;
using testing_support::RunProcess;
using testing_support::WriteFileBytes;

namespace {

// Secrets that appear nowhere else, so that finding one anywhere is a leak.
const std::string kSecret = "Zq8-unique-shop-secret-4711";
const std::string kDeclinedSecret = "Wx5-declined-app-secret-0815";

class CredentialsCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        simulator::MarketplaceOptions options;
        options.credentials = {{"8800001", kSecret}, {"8800002", kDeclinedSecret}};
        options.aclDeclinedKeys = {"8800002"};
        marketplace_ = std::make_unique<simulator::Marketplace>(options);
        marketplace_->registerRoutes(server_.server());
        server_.start();
        std::filesystem::create_directories(dir_.file("options"));
        WriteFileBytes(ini_, "[SERVER]\r\ngateway=" + server_.hostPort() + "\r\n");
        // The program's own files (its cookie file) are written below the test's folder too.
        setenv("XDG_DATA_HOME", dir_.file("data").c_str(), 1);
    }

    ProcessResult run(std::vector<std::string> args, const std::string& input = {}) {
        args.insert(args.begin(), "credentials");
        args.insert(args.end(), {"--options", ini_});
        testing_support::ProcessOptions options;
        options.input = input;
        ProcessResult result = RunProcess(TALLOWMERE_CLI, args, options);
        outputs_ += result.out + result.err;
        return result;
    }

    std::string document() const { return dir_.file("options/preset/logo.xml"); }

    testing_support::TempDir dir_;
    std::unique_ptr<simulator::Marketplace> marketplace_;
    testing_support::LoopbackServer server_; // stops before the marketplace its handlers read
    const std::string ini_ = dir_.file("options/options.ini");
    std::string outputs_; // everything every run printed
};

} // namespace

TEST_F(CredentialsCliTest, AddListRemoveAndTheirExitCodes) {
    struct Step {
        std::vector<std::string> args;
        std::string input;
        int exitCode;
        std::string outPart, errPart; // UTF-8
    } steps[] = {
        {{"list"}, "", 0, "", "还没有设置开放平台应用的密钥"},
        {{"add", "--key", " 8800001 ", "--secret", kSecret},
         "",
         0,
         "已添加 AppKey 8800001。本机共有 1 组密钥",
         "AppKey 前后的空格已去掉。"},
        {{"add", "--key", "8800001", "--secret", "other"},
         "",
         2,
         "",
         "AppKey 8800001 已经在列表中了。"},
        {{"add", "--key", "8800002", "--secret", "-"},
         kDeclinedSecret + "\n",
         0,
         "本机共有 2 组密钥",
         ""},
        {{"add", "--key", "88０01", "--secret", "x"}, "", 2, "", "只能含英文字母"},
        // What the document cannot hold is refused as given, not stored as "?".
        {{"add", "--key", "8800003\xF0\x9F\x98\x80", "--secret", "x"},
         "",
         2,
         "",
         "AppKey 里有无法保存的字符"},
        {{"add", "--key", "8800003", "--secret", "-"},
         "\xE0\xB8\x81\xE0\xB8\xB2\n",
         2,
         "",
         "AppSecret 里有无法保存的字符"},
        {{"add", "--key", "8800003", "--secret", "ab\xFF"},
         "",
         2,
         "",
         "AppSecret 里有无法保存的字符"},
        {{"add", "--key", "8800003", "--secret", "-"}, "", 2, "", "AppSecret 不能为空。"},
        {{"add", "--key", "8800003"}, "", 2, "", "needs --key KEY and --secret"},
        {{"list"}, "", 0, "8800001\t********11\n8800002\t********15\n", "本机的密钥文档："},
        {{"remove", "--key", "8800009"}, "", 2, "", "本机的密钥文档中没有 AppKey 8800009。"},
        {{"remove", "--key", "8800002"}, "", 0, "已删除 AppKey 8800002。本机共有 1 组密钥", ""},
        {{"frob"}, "", 2, "", "unknown credentials action: frob"},
        {{"list", "--key", "x"}, "", 2, "", "unknown argument: --key"},
    };
    for (const Step& step : steps) {
        const ProcessResult result = run(step.args, step.input);
        const std::string what = step.args[0] + (step.args.size() > 2 ? " " + step.args[2] : "");
        EXPECT_EQ(result.exitCode, step.exitCode) << what << "\n" << result.out << result.err;
        EXPECT_NE(result.out.find(step.outPart), std::string::npos) << what << "\n" << result.out;
        EXPECT_NE(result.err.find(step.errPart), std::string::npos) << what << "\n" << result.err;
    }
    EXPECT_EQ(ReadFileBytes(document()), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<presets>\n"
                                         "  <app appkey=\"8800001\" appsecret=\"" +
                                             kSecret + "\"/>\n</presets>\n");

    // A document broken by hand cannot be read: nothing to list, nothing added.
    WriteFileBytes(document(), "<presets><app appkey=");
    EXPECT_EQ(run({"list"}).exitCode, 3);
    EXPECT_EQ(run({"add", "--key", "8800005", "--secret", "s"}).exitCode, 3);
    EXPECT_EQ(run({"test"}).exitCode, 3);
    EXPECT_EQ(ReadFileBytes(document()), "<presets><app appkey=");

    // A preset service keeps its settings; its keys are listed, never changed.
    const std::string service = "[SERVER]\r\npreset=" + server_.url("") + "\r\n";
    WriteFileBytes(ini_, service);
    ProcessResult result = run({"add", "--key", "8800005", "--secret", "s"});
    EXPECT_EQ(result.exitCode, 4);
    EXPECT_NE(result.err.find("本机不能修改"), std::string::npos) << result.err;
    EXPECT_EQ(ReadFileBytes(ini_), service);
    result = run({"list"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out.rfind("8800001\t********", 0), 0u) << result.out;
    EXPECT_NE(result.err.find("提供（只读）"), std::string::npos) << result.err;

    // An options file under a regular file cannot be written.
    WriteFileBytes(dir_.file("plain"), "a file");
    const std::string blocked = dir_.file("plain/options.ini");
    result = RunProcess(TALLOWMERE_CLI, {"credentials", "add", "--key", "8800001", "--secret",
                                         kSecret, "--options", blocked});
    outputs_ += result.out + result.err;
    EXPECT_EQ(result.exitCode, 4) << result.err;
    EXPECT_NE(result.err.find("无法建立文件夹"), std::string::npos) << result.err;

    EXPECT_EQ(outputs_.find(kSecret), std::string::npos) << outputs_;
    EXPECT_EQ(outputs_.find(kDeclinedSecret), std::string::npos) << outputs_;
}

// Each key is checked with the gateway; the one whose app has no permission yet is told what to
// do, with the gateway's code; unreachable gateways and missing keys have their own answers.
TEST_F(CredentialsCliTest, TestAsksTheGatewayForEveryKey) {
    EXPECT_EQ(run({"test"}).exitCode, 3); // nothing to test
    ASSERT_EQ(run({"add", "--key", "8800001", "--secret", kSecret}).exitCode, 0);
    ASSERT_EQ(run({"add", "--key", "8800002", "--secret", kDeclinedSecret}).exitCode, 0);

    ProcessResult result = run({"test", "--offer", "610000000007"});
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    EXPECT_NE(result.out.find("AppKey 8800001：可以使用\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("AppKey 8800002：需申请接口权限 gw.APIACLDecline\n"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("在 我的应用 → 接口权限 中为本应用申请"), std::string::npos);
    const auto requests = marketplace_->gatewayRequests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[1].offerId, "610000000007");
    for (const simulator::GatewayRequest& request : requests)
        EXPECT_TRUE(request.signatureValid) << request.api << " " << request.appKey;

    ASSERT_EQ(run({"remove", "--key", "8800002"}).exitCode, 0);
    EXPECT_EQ(run({"test"}).exitCode, 0);

    const std::string gateway = server_.hostPort();
    server_.stop(); // nobody answers any more
    result = run({"test", "--timeout", "2"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.out.find("AppKey 8800001：连不上网关\n  连不上开放平台网关 " + gateway),
              std::string::npos)
        << result.out;
    EXPECT_EQ(run({"test", "--timeout", "soon"}).exitCode, 2);

    EXPECT_EQ(outputs_.find(kSecret), std::string::npos) << outputs_;
    EXPECT_EQ(outputs_.find(kDeclinedSecret), std::string::npos) << outputs_;
}

// The keys typed on the command line are what a package run signs with, and after all of it the
// secret is in the document alone: in no output and in no other file.
TEST_F(CredentialsCliTest, APackageRunSignsWithTheTypedKeyAndTheSecretStaysInTheDocument) {
    ASSERT_EQ(run({"add", "--key", "8800001", "--secret", "-"}, kSecret + "\r\n").exitCode, 0);
    ASSERT_EQ(run({"list"}).exitCode, 0);
    ASSERT_EQ(run({"test"}).exitCode, 0);
    std::filesystem::create_directory(dir_.file("out"));
    const std::string list = dir_.file("list.txt");
    WriteFileBytes(list,
                   collect::ListFileBytes(
                       {{"p", "1", "http://detail.1688.com/offer/610000000001", "610000000001"}}));
    const ProcessResult package =
        RunProcess(TALLOWMERE_CLI, {"package", "--list", list, "--out", dir_.file("out/goods.csv"),
                                    "--options", ini_, "--remaining", dir_.file("left.txt")});
    outputs_ += package.out + package.err;
    ASSERT_EQ(package.exitCode, 0) << package.out << package.err;

    const auto requests = marketplace_->gatewayRequests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().api, "offer.get");
    EXPECT_EQ(requests.back().appKey, "8800001");
    EXPECT_TRUE(requests.back().signatureValid);

    EXPECT_EQ(outputs_.find(kSecret), std::string::npos) << outputs_;
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.path())) {
        if (!entry.is_regular_file() || entry.path() == document())
            continue;
        ++files;
        EXPECT_EQ(ReadFileBytes(entry.path().string()).find(kSecret), std::string::npos)
            << entry.path();
    }
    EXPECT_GT(files, 3); // the options file, the list, the package and its pictures
    EXPECT_NE(ReadFileBytes(document()).find(kSecret), std::string::npos);
}

// A secret on the command line stays in the shell's history: the command warns and points to
// "--secret -"; read from standard input, no warning.
TEST_F(CredentialsCliTest, ASecretOnTheCommandLineIsWarnedAbout) {
    ProcessResult result = run({"add", "--key", "8800001", "--secret", kSecret});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find("请改用 --secret -"), std::string::npos) << result.err;
    result = run({"add", "--key", "8800002", "--secret", "-"}, kDeclinedSecret + "\n");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err.find("请改用 --secret -"), std::string::npos) << result.err;
}

// Commands that add keys at the same moment take turns: every key is kept.
TEST_F(CredentialsCliTest, KeysAddedAtTheSameMomentAreAllKept) {
    constexpr int kAdds = 4;
    std::vector<std::thread> adds;
    std::vector<int> exitCodes(kAdds, -1);
    for (int i = 0; i < kAdds; ++i)
        adds.emplace_back([&, i] {
            testing_support::ProcessOptions options;
            options.input = "secret-" + std::to_string(i) + "\n";
            exitCodes[static_cast<std::size_t>(i)] =
                RunProcess(TALLOWMERE_CLI,
                           {"credentials", "add", "--key", "880010" + std::to_string(i), "--secret",
                            "-", "--options", ini_},
                           options)
                    .exitCode;
        });
    for (std::thread& add : adds)
        add.join();
    for (int code : exitCodes)
        EXPECT_EQ(code, 0);
    const std::string listed = run({"list"}).out;
    for (int i = 0; i < kAdds; ++i)
        EXPECT_NE(listed.find("880010" + std::to_string(i) + "\t"), std::string::npos) << listed;
}
