// tallowmere-cli package cut short and continued: killed at random moments (SIGKILL), a torn
// last journal record, SIGTERM and Ctrl-C, two programs on one package, a journal of another
// package type, a full disk while journaling. A continued run gives the package of an
// uninterrupted run, every row once, without fetching the products of the journal again.

#include "app/RecordFile.h"
#include "collect/ListFile.h"
#include "package/RunJournal.h"
#include "simulator/Marketplace.h"
#include "support/LoopbackServer.h"
#include "support/PackageForm.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>

using namespace text::literals;
using testing_support::PackageByForm;
using testing_support::ReadFileBytes;
using testing_support::RunProcess;
using testing_support::WriteFileBytes;

namespace {

constexpr int kGoodProducts = 10;
const std::string kFailingId = "699999999999";
const std::string kHangingId = "688888888888";

std::string Id(int n) {
    return std::to_string(640000000000LL + n);
}

std::size_t Lines(const std::string& out) {
    return static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n'));
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The offer ids in the journal beside `package` as it stands.
std::set<std::string> JournalIds(const std::string& package) {
    std::set<std::string> ids;
    const app::RecordScan scan = app::ScanRecords(ReadFileBytes(package + ".journal"));
    for (std::size_t i = 1; i < scan.records.size(); ++i)
        ids.insert(scan.records[i].at(1));
    return ids;
}

class ResumeCliTest : public ::testing::Test {
protected:
    void start(simulator::MarketplaceOptions options) {
        options.latencyMs = 2;
        marketplace_ = std::make_unique<simulator::Marketplace>(options);
        marketplace_->registerRoutes(server_.server());
        server_.start();
        writeOptions(5);
    }
    void TearDown() override {
        if (marketplace_)
            marketplace_->releaseHangingAnswers();
        server_.stop(); // no handler may outlive the marketplace it reads
    }
    void writeOptions(int type) {
        WriteFileBytes(ini_, "[DL_PIC]\r\ndownload=真\r\ntaobao_only=假\r\nfall=3\r\nqcl=2\r\n"
                             "[SAVE]\r\ntype="_gbk +
                                 std::to_string(type) + "\r\n[SERVER]\r\npreset=" +
                                 server_.url("") + "\r\ngateway=" + server_.hostPort() + "\r\n");
    }
    void writeList(const std::vector<std::string>& extraIds) {
        std::vector<collect::ProductListRow> rows;
        for (int n = 1; n <= kGoodProducts; ++n)
            rows.push_back(
                {"宝贝"_gbk + Id(n), "9.90", "http://detail.1688.com/offer/" + Id(n), Id(n)});
        for (const std::string& id : extraIds)
            rows.push_back({"另一个"_gbk, "1", "http://detail.1688.com/offer/" + id, id});
        WriteFileBytes(list_, collect::ListFileBytes(rows));
    }
    std::vector<std::string> packageArgs(const std::string& out, bool resume) const {
        std::vector<std::string> args = {"package", "--list",    list_, "--out",
                                         out,       "--options", ini_};
        if (resume)
            args.push_back("--resume");
        return args;
    }
    // The offer ids the gateway was asked for from request `from` on.
    std::set<std::string> requestedSince(std::size_t from) const {
        std::set<std::string> ids;
        const auto requests = marketplace_->gatewayRequests();
        for (std::size_t i = from; i < requests.size(); ++i)
            ids.insert(requests[i].offerId);
        return ids;
    }
    // Waits (a few seconds at most) until `package`'s journal holds `entries` entries.
    bool waitForJournalEntries(const std::string& package, std::size_t entries) {
        for (int i = 0; i < 2000; ++i) {
            if (JournalIds(package).size() >= entries)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    testing_support::TempDir dir_;
    std::unique_ptr<simulator::Marketplace> marketplace_;
    testing_support::LoopbackServer server_;
    const std::string ini_ = dir_.file("options.ini");
    const std::string list_ = dir_.file("list.txt");
};

// Killed at a random moment of its run (anywhere from before the first product to the line that
// begins the writing of the package file), then continued: the package of an uninterrupted run.
// Every second trial also tears the journal's last record.
TEST_F(ResumeCliTest, KilledAtRandomMomentsAndContinuedGivesThePackageOfAnUninterruptedRun) {
    simulator::MarketplaceOptions options;
    options.failingOffers = {kFailingId};
    start(options);
    writeList({kFailingId});

    std::filesystem::create_directories(dir_.file("reference"));
    const std::string reference = dir_.file("reference/goods.csv");
    const auto whole = RunProcess(TALLOWMERE_CLI, packageArgs(reference, false));
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    const std::string expected =
        PackageByForm(ReadFileBytes(reference), dir_.file("reference/goods"));
    // The last three lines: the file is being written, it was written, the counts.
    const std::size_t lastKillLine = Lines(whole.out) - 2;

    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::string folder = dir_.file("trial" + std::to_string(seed));
        std::filesystem::create_directories(folder);
        const std::string package = folder + "/goods.csv";

        std::mt19937 random(seed);
        const std::size_t killLine =
            std::uniform_int_distribution<std::size_t>(1, lastKillLine)(random);
        testing_support::ProcessOptions killed;
        killed.timeoutSeconds = 30;
        killed.signal = SIGKILL;
        killed.interruptWhen = [killLine](const std::string& out) {
            return Lines(out) >= killLine;
        };
        RunProcess(TALLOWMERE_CLI, packageArgs(package, false), killed);

        std::set<std::string> journalled = JournalIds(package);
        if (seed % 2 == 0 && !journalled.empty()) {
            // Cut short in the middle of its last record: that product is fetched again.
            const std::string bytes = ReadFileBytes(package + ".journal");
            WriteFileBytes(package + ".journal", bytes.substr(0, bytes.size() - 7));
            journalled = JournalIds(package);
        }
        const std::size_t requestsBefore = marketplace_->gatewayRequests().size();
        const auto resumed = RunProcess(TALLOWMERE_CLI, packageArgs(package, true), 30);
        ASSERT_EQ(resumed.exitCode, 0) << "killed after line " << killLine << "\n" << resumed.err;
        EXPECT_EQ(PackageByForm(ReadFileBytes(package), folder + "/goods"), expected)
            << "killed after line " << killLine;
        EXPECT_FALSE(std::filesystem::exists(package + ".journal"));
        for (const std::string& id : requestedSince(requestsBefore))
            EXPECT_EQ(journalled.count(id), 0u) << id << " was fetched again";
        if (!journalled.empty()) {
            EXPECT_TRUE(Contains(resumed.out, "从断点记录继续：已完成 " +
                                                  std::to_string(journalled.size()) + " 个宝贝"))
                << resumed.out;
        }
    }
}

// SIGTERM (a system that shuts down) keeps the journal for --resume; Ctrl-C is the stop button
// and drops it. A second program on the same package is refused while the first runs.
TEST_F(ResumeCliTest, SigtermKeepsTheJournalCtrlCDropsItAndOneProgramRunsAPackage) {
    simulator::MarketplaceOptions options;
    options.hangingOffers = {kHangingId};
    start(options);
    writeList({kHangingId});
    const std::string package = dir_.file("goods.csv");

    struct Case {
        int signal;
        bool journalKept;
    };
    for (const Case c : {Case{SIGINT, false}, Case{SIGTERM, true}}) {
        SCOPED_TRACE("signal " + std::to_string(c.signal));
        testing_support::ProcessOptions interrupted;
        interrupted.timeoutSeconds = 30;
        interrupted.signal = c.signal;
        // Every good product is in the journal; the last one's answer never comes.
        bool secondRefused = false;
        interrupted.interruptWhen = [&](const std::string&) {
            if (JournalIds(package).size() < static_cast<std::size_t>(kGoodProducts))
                return false;
            if (!secondRefused) {
                const auto second = RunProcess(TALLOWMERE_CLI, packageArgs(package, true), 30);
                EXPECT_EQ(second.exitCode, 2);
                EXPECT_TRUE(Contains(second.err, "另一个程序正在生成这个数据包")) << second.err;
                secondRefused = true;
            }
            return true;
        };
        const auto result = RunProcess(TALLOWMERE_CLI, packageArgs(package, false), interrupted);
        EXPECT_EQ(result.exitCode, 130) << result.err;
        EXPECT_TRUE(secondRefused);
        EXPECT_FALSE(std::filesystem::exists(package));
        EXPECT_EQ(std::filesystem::exists(package + ".journal"), c.journalKept);
    }

    // The product whose answer never came now fails: the continued run fetches it alone.
    marketplace_->releaseHangingAnswers();
    const std::size_t requestsBefore = marketplace_->gatewayRequests().size();
    const auto resumed = RunProcess(TALLOWMERE_CLI, packageArgs(package, true), 30);
    EXPECT_EQ(resumed.exitCode, 0) << resumed.err;
    EXPECT_TRUE(Contains(resumed.out, "从断点记录继续：已完成 10 个宝贝，不再下载；其余 1 个"))
        << resumed.out;
    EXPECT_EQ(requestedSince(requestsBefore), std::set<std::string>{kHangingId});
    EXPECT_TRUE(Contains(resumed.out, "成功下载： 10 下载失败： 1"));
}

// A journal written for another package type is refused: renamed, said so, the run starts
// afresh. Without --resume an interrupted run is not continued either, and the command says so.
TEST_F(ResumeCliTest, AJournalOfAnotherTypeOrWithoutResumeStartsAfresh) {
    start({});
    writeList({});
    const std::string package = dir_.file("goods.csv");
    const std::string gbkPackage = text::Utf8ToGbk(package);
    WriteFileBytes(package + ".journal", package::JournalHeaderBytes(gbkPackage, 4, "") +
                                             package::JournalEntryBytes({1, Id(1), 4, "row\r\n"}));
    auto result = RunProcess(TALLOWMERE_CLI, packageArgs(package, true), 30);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(Contains(result.err, "断点记录属于另一个数据包")) << result.err;
    EXPECT_TRUE(Contains(result.err, package + ".journal.other"));
    EXPECT_TRUE(Contains(result.err, "no interrupted run of this package to continue"));
    EXPECT_TRUE(std::filesystem::exists(package + ".journal.other"));
    EXPECT_FALSE(std::filesystem::exists(package + ".journal"));

    WriteFileBytes(package + ".journal", package::JournalHeaderBytes(gbkPackage, 5, "") +
                                             package::JournalEntryBytes({1, Id(1), 5, "row\r\n"}));
    const std::size_t requestsBefore = marketplace_->gatewayRequests().size();
    result = RunProcess(TALLOWMERE_CLI, packageArgs(package, false), 30);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(Contains(result.err, "holds 1 finished products; starting afresh")) << result.err;
    EXPECT_EQ(requestedSince(requestsBefore).size(), static_cast<std::size_t>(kGoodProducts));
    EXPECT_FALSE(Contains(ReadFileBytes(package), "row\r\n"));
}

// A full disk, as a file size limit gives it: pictures that cannot be written fail their
// products, each with its line, and the next run with room makes them all.
TEST_F(ResumeCliTest, AFullDiskWhileJournalingIsLoggedAndTheRunGoesOn) {
    start({});
    writeList({});
    const std::string package = dir_.file("goods.csv");
    // The limit holds the journal's header and the package's, but none of the pictures: a
    // picture that cannot be written fails its product with a line, no row names a missing
    // file, and nothing is called a success. The log goes through a pipe, which no file size
    // limit stops.
    const auto limited = RunProcess(
        "/bin/bash",
        {"-c", "set -o pipefail; trap '' XFSZ; { ulimit -f 4; exec \"$0\" \"$@\"; } | cat",
         TALLOWMERE_CLI, "package", "--list", list_, "--out", package, "--options", ini_},
        30);
    EXPECT_EQ(limited.exitCode, 0) << limited.err;
    for (int n = 1; n <= kGoodProducts; ++n) {
        const std::string product = "第：" + std::to_string(n) + "/10 个宝贝";
        EXPECT_TRUE(Contains(limited.out, product + " 失败：图片写入失败（")) << n;
        EXPECT_FALSE(Contains(limited.out, product + " 下载完成！\r\n")) << n;
    }
    EXPECT_TRUE(Contains(limited.out, "  失败原因：图片写入失败 10 个宝贝。")) << limited.out;
    EXPECT_TRUE(Contains(limited.out, "成功下载： 0 下载失败： 10"));

    // With room on the disk again, every product is made.
    const auto resumed = RunProcess(TALLOWMERE_CLI, packageArgs(package, true), 30);
    EXPECT_EQ(resumed.exitCode, 0) << resumed.err;
    EXPECT_TRUE(Contains(resumed.out, "成功下载： 10 下载失败： 0"));
}

} // namespace

// A run interrupted, then resumed after the price rule changed: --resume refuses with exit 2
// and names what changed, the journal stays; without --resume the run starts afresh and every
// row is made under the new rule.
TEST_F(ResumeCliTest, AResumeAfterASettingChangedRefusesAndNamesTheChange) {
    simulator::MarketplaceOptions options;
    options.hangingOffers = {kHangingId};
    start(options);
    writeList({kHangingId});
    const std::string package = dir_.file("goods.csv");
    testing_support::ProcessOptions interrupted;
    interrupted.timeoutSeconds = 30;
    interrupted.signal = SIGTERM;
    interrupted.interruptWhen = [&](const std::string&) {
        return JournalIds(package).size() >= static_cast<std::size_t>(kGoodProducts);
    };
    ASSERT_EQ(RunProcess(TALLOWMERE_CLI, packageArgs(package, false), interrupted).exitCode, 130);
    marketplace_->releaseHangingAnswers();

    WriteFileBytes(ini_, ReadFileBytes(ini_) + "[RULES]\r\nprice_factor=1.5\r\n");
    const std::size_t requestsBefore = marketplace_->gatewayRequests().size();
    const auto refused = RunProcess(TALLOWMERE_CLI, packageArgs(package, true), 30);
    EXPECT_EQ(refused.exitCode, 2) << refused.err;
    EXPECT_TRUE(Contains(refused.err, "此后这些设置改变了：价格规则。")) << refused.err;
    EXPECT_EQ(marketplace_->gatewayRequests().size(), requestsBefore);
    EXPECT_TRUE(std::filesystem::exists(package + ".journal"));
    EXPECT_FALSE(std::filesystem::exists(package));

    const auto afresh = RunProcess(TALLOWMERE_CLI, packageArgs(package, false), 30);
    EXPECT_EQ(afresh.exitCode, 0) << afresh.err;
    EXPECT_FALSE(Contains(afresh.out, "从断点记录继续")) << afresh.out;
    EXPECT_EQ(requestedSince(requestsBefore).size(), static_cast<std::size_t>(kGoodProducts + 1));
}

// A journalled row counts as done only while its main pictures are on the disk: a picture
// removed between the runs (a full disk cleaned up, a folder tidied) has its product fetched
// again instead of a row that names a missing file.
TEST_F(ResumeCliTest, ARowWhosePicturesAreGoneIsFetchedAgain) {
    simulator::MarketplaceOptions options;
    options.hangingOffers = {kHangingId};
    start(options);
    writeList({kHangingId});
    const std::string package = dir_.file("goods.csv");
    testing_support::ProcessOptions interrupted;
    interrupted.timeoutSeconds = 30;
    interrupted.signal = SIGTERM;
    interrupted.interruptWhen = [&](const std::string&) {
        return JournalIds(package).size() >= static_cast<std::size_t>(kGoodProducts);
    };
    ASSERT_EQ(RunProcess(TALLOWMERE_CLI, packageArgs(package, false), interrupted).exitCode, 130);
    marketplace_->releaseHangingAnswers();

    const app::RecordScan scan = app::ScanRecords(ReadFileBytes(package + ".journal"));
    ASSERT_GE(scan.records.size(), 2u);
    const app::Record& first = scan.records[1];
    ASSERT_EQ(first.size(), 5u);
    const std::string picture = text::GbkToUtf8(first[4].substr(0, first[4].find('\n')));
    ASSERT_TRUE(std::filesystem::remove(picture)) << picture;

    const std::size_t requestsBefore = marketplace_->gatewayRequests().size();
    const auto resumed = RunProcess(TALLOWMERE_CLI, packageArgs(package, true), 30);
    EXPECT_EQ(resumed.exitCode, 0) << resumed.err;
    EXPECT_TRUE(Contains(resumed.out, "断点记录中有 1 个宝贝的主图已不在磁盘上，这些宝贝重新下载"))
        << resumed.out;
    EXPECT_EQ(requestedSince(requestsBefore), (std::set<std::string>{first[1], kHangingId}));
}
