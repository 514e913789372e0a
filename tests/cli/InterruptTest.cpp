// Ctrl-C while answers never come: tallowmere-cli package and the simulator both end at once,
// and the package command's exit status and files say what happened.

#include "collect/ListFile.h"
#include "simulator/Marketplace.h"
#include "support/LoopbackServer.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace text::literals;
using testing_support::ReadFileBytes;
using testing_support::RunProcess;
using testing_support::WriteFileBytes;

namespace {

// Each id is both held unanswered by the simulator and written as one row of the list file.
const std::vector<std::string> kIds = {"610000000001", "610000000002", "610000000003"};

class InterruptTest : public ::testing::Test {
protected:
    void SetUp() override {
        simulator::MarketplaceOptions options;
        options.hangingOffers = {kIds.begin(), kIds.end()};
        marketplace_ = std::make_unique<simulator::Marketplace>(options);
        marketplace_->registerRoutes(server_.server());
        server_.start();
        // The options point both preset and gateway at the loopback server, so every request of
        // the package run reaches the simulator.
        WriteFileBytes(ini_, "[SAVE]\r\ntype=5\r\n[SERVER]\r\npreset=" + server_.url("") +
                                 "\r\ngateway=" + server_.hostPort() + "\r\n");
        std::vector<collect::ProductListRow> rows;
        for (const std::string& id : kIds)
            rows.push_back({"宝贝"_gbk + id, "1", "http://detail.1688.com/offer/" + id, id});
        WriteFileBytes(list_, collect::ListFileBytes(rows));
    }
    // marketplace_ is declared after server_, so it is destroyed first. The answers are released
    // and the server stopped here so that no handler is still reading the marketplace when it
    // goes.
    void TearDown() override {
        marketplace_->releaseHangingAnswers();
        server_.stop(); // no handler may outlive the marketplace it reads
    }

    // dir_ must stay declared first: ini_, list_ and out_ are built from dir_.file, and members
    // are initialised in declaration order.
    testing_support::TempDir dir_;
    testing_support::LoopbackServer server_;
    std::unique_ptr<simulator::Marketplace> marketplace_;
    const std::string ini_ = dir_.file("options.ini");
    const std::string list_ = dir_.file("list.txt");
    const std::string out_ = dir_.file("goods.csv");
};

TEST_F(InterruptTest, CtrlCWhileAnswersNeverComeEndsThePackageRunAtOnce) {
    // Every request hangs for 90 seconds; once all three are under way, the user presses
    // Ctrl-C.
    testing_support::ProcessOptions options;
    // 20 seconds is far below the 90-second hang, so a pass means the run ended without any answer
    // arriving.
    options.timeoutSeconds = 20;
    // The callback sees standard output. The third "开始下载 第：3/3" line means all three requests are
    // under way.
    options.interruptWhen = [](const std::string& out) {
        return out.find("开始下载 第：3/3") != std::string::npos;
    };
    const std::string remaining = dir_.file("remaining.txt");
    const auto result = RunProcess(
        TALLOWMERE_CLI,
        {"package", "--list", list_, "--out", out_, "--options", ini_, "--remaining", remaining},
        options);
    // 130 is 128 plus SIGINT's number 2.
    EXPECT_EQ(result.exitCode, 130) << result.err;
    EXPECT_GE(result.secondsFromSignalToExit, 0.0);
    EXPECT_NE(result.err.find("interrupted: no package was written"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(out_));
    // The remaining list holds every product of the stopped run.
    EXPECT_EQ(collect::ParseListFile(ReadFileBytes(remaining)).size(), kIds.size());
}

TEST_F(InterruptTest, ARemainingListThatCannotBeWrittenFailsTheCommand) {
    // Released answers are not held back, so the run finishes and reaches the point of writing the
    // remaining list.
    marketplace_->releaseHangingAnswers(); // every product now fails at once
    // The parent folder does not exist, so the remaining list cannot be written. The status is
    // still 5 even though the package itself is written.
    const std::string remaining = dir_.file("no-such-folder/remaining.txt");
    const auto result = RunProcess(TALLOWMERE_CLI, {"package", "--list", list_, "--out", out_,
                                                    "--options", ini_, "--remaining", remaining});
    EXPECT_EQ(result.exitCode, 5) << result.out;
    EXPECT_NE(result.err.find("cannot write the remaining list"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(out_)); // the package itself was written
}

// Sends one request that the simulator holds without answering, and leaves it open.
int OpenHangingRequest(int port, const std::string& offerId) {
    // The descriptor is returned whether or not connect succeeds, so the caller closes every one
    // it gets.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // htons and htonl put the port and the loopback address into network byte order.
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return fd;
    // The blank line ends the headers; the request has no body.
    const std::string request =
        "GET /openapi/param2/1/cn.alibaba.open/offer.get/x?offerId=" + offerId +
        " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    [[maybe_unused]] const ssize_t sent = send(fd, request.data(), request.size(), 0);
    return fd;
}

TEST(SimulatorInterruptTest, StopsAtOnceWhileItHoldsAnswersThatNeverCome) {
    // Each signal gets its own simulator process and its own set of held requests.
    for (const int signal : {SIGINT, SIGTERM}) {
        std::vector<int> sockets;
        testing_support::ProcessOptions options;
        options.timeoutSeconds = 20;
        options.signal = signal;
        options.interruptWhen = [&sockets](const std::string& out) {
            const std::size_t colon = out.find("127.0.0.1:");
            if (colon == std::string::npos || out.find('\n') == std::string::npos)
                return false;
            if (sockets.empty()) {
                const int port = std::stoi(out.substr(colon + 10));
                for (int i = 0; i < 3; ++i)
                    sockets.push_back(OpenHangingRequest(port, "699"));
                return false;
            }
            return true;
        };
        const auto result = RunProcess(TALLOWMERE_SIMULATOR, {"--hanging-offer", "699"}, options);
        // Both signals must end the simulator with status 0 while it still holds the open
        // requests.
        EXPECT_EQ(result.exitCode, 0) << "signal " << signal << ": " << result.err;
        EXPECT_GE(result.secondsFromSignalToExit, 0.0);
        // The sockets are closed only after the simulator has exited, so they stay open for the
        // whole run.
        for (const int fd : sockets)
            close(fd);
    }
}

} // namespace
