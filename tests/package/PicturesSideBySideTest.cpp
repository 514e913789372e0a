// A product's pictures fetched four at a time over kept connections: the log lines, the
// description, the files and the picture list come out exactly as one picture after the other,
// even when the later pictures answer first; a stop with downloads in flight ends them all at
// once and writes nothing more.

#include "PictureServer.h"
#include "RecordingWorkerHost.h"
#include "net/ConnectionPool.h"
#include "package/DescriptionPictures.h"
#include "package/MainPictures.h"
#include "support/TempDir.h"
#include "text/Gbk.h"
#include "text/TextOps.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <future>
#include <regex>
#include <thread>

using namespace package;
using namespace std::chrono_literals;
using package_test::PictureServer;
using package_test::RecordingWorkerHost;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
namespace fs = std::filesystem;

namespace {

// What one product's pictures left behind.
struct Outcome {
    std::vector<std::string> lines;
    std::string description;        // with the picture folder written as "<folder>"
    std::vector<std::string> files; // the main pictures' bytes, in picture-list order
    std::vector<std::pair<std::string, std::string>> descriptionFiles; // name, bytes
};

// Pictures "pK-..." answer (6 - K) × 15 ms late, so that within a product the later pictures
// answer first.
void AnswerLaterPicturesFirst(PictureServer& pictures) {
    pictures.answer = [&pictures, plain = pictures.answer](const std::string& path, int nth) {
        static const std::regex kNumber("/pic/p([0-9])-");
        std::smatch match;
        if (std::regex_search(path, match, kNumber))
            std::this_thread::sleep_for(15ms * (6 - std::stoi(match[1].str())));
        return plain(path, nth);
    };
}

Outcome RunProduct(PictureServer& pictures, int atOnce, const DescriptionPictureOptions& options,
                   const std::string& folder) {
    RecordingWorkerHost host;
    host.folder = folder;
    host.options = options;
    fs::create_directories(folder);
    const ApiCredentialList credentials;
    WorkerContext context(2, host, credentials, "");
    context.productNumber = 5;
    context.productTotal = 7;
    context.pictureTimeoutSeconds = 5;
    context.picturesAtOnce = atOnce;
    if (atOnce > 1)
        context.connections = net::ConnectionPool::Create();

    const std::string pic = "http://" + pictures.host() + "/pic/";
    OfferRecord record;
    record.subject = "Red Cup";
    record.offerId = "77";
    auto img = [&](const std::string& name) { return "<img src=\"\"" + pic + name + "\"\">"; };
    record.description = img("p1-a.jpg") + img("p2-fail.jpg") + img("p3-once.jpg") +
                         img("p4-taobao.png") + img("p5-b.gif") + img("p1-a.jpg") +
                         "<td background=\"\"" + pic + "p1-fail-bg.jpg\"\">" +
                         "<td background=\"\"" + pic + "p2-c.gif\"\">";
    std::string answer = "<rsp><Responses><Response><Result><result><toReturn>";
    for (const char* name : {"p1-m.jpg", "p2-m.png", "p3-m.jpg", "p4-m.gif", "p5-m.jpg"})
        answer += "<imageList><originalImageURI>" + pic + name + "</originalImageURI></imageList>";
    answer += "</toReturn></result></Result></Response></Responses></rsp>";
    EXPECT_TRUE(context.document.load(answer, true, true));

    EXPECT_TRUE(LocaliseDescriptionPictures(context, record));
    EXPECT_TRUE(DownloadMainPictures(context, record));

    Outcome outcome;
    outcome.lines = host.lines();
    outcome.description = text::ReplaceAll(record.description, folder, "<folder>");
    static const std::regex kEntry("([0-9a-f]{32}):1:[0-9]+:\\|;");
    for (std::sregex_iterator it(record.pictureList.begin(), record.pictureList.end(), kEntry);
         it != std::sregex_iterator(); ++it)
        outcome.files.push_back(ReadFileBytes(folder + "/" + (*it)[1].str() + ".tbi"));
    for (const auto& entry : fs::directory_iterator(fs::path(folder) / "RedCup"))
        outcome.descriptionFiles.emplace_back(entry.path().filename().string(),
                                              ReadFileBytes(entry.path().string()));
    std::sort(outcome.descriptionFiles.begin(), outcome.descriptionFiles.end());
    return outcome;
}

} // namespace

TEST(PicturesSideBySide, FourAtATimeLeaveWhatOneAfterAnotherLeaves) {
    struct Case {
        const char* name;
        DescriptionPictureOptions options;
    } cases[] = {
        {"delete", {true, false, 2}},
        {"retry, then delete", {true, false, 3}},
        {"keep", {true, false, 1}},
        {"taobao only", {true, true, 3}},
    };
    for (const Case& c : cases) {
        // One server for both runs, so that the addresses, and the names made of them, agree.
        TempDir dir;
        PictureServer pictures;
        const Outcome one = RunProduct(pictures, 1, c.options, dir.file("one"));
        // "once" fails the second time it is asked for, in this run too.
        pictures.failingRequest = pictures.requests("/pic/p3-once.jpg") + 1;
        AnswerLaterPicturesFirst(pictures);
        const Outcome four = RunProduct(pictures, 4, c.options, dir.file("four"));

        EXPECT_EQ(four.lines, one.lines) << c.name;
        EXPECT_EQ(four.description, one.description) << c.name;
        EXPECT_EQ(four.files, one.files) << c.name;
        EXPECT_EQ(four.descriptionFiles, one.descriptionFiles) << c.name;
        EXPECT_EQ(four.files.size(), 5u) << c.name;
        EXPECT_GT(one.lines.size(), 10u) << c.name;
    }
}

// A main picture that does not come fails the product, four at a time as one after another:
// the same lines, the same cause, and no picture file of the product left behind, though the
// pictures after it (answering first) were already fetched.
TEST(PicturesSideBySide, AMainPictureThatDoesNotComeFailsTheProductAsOneAfterAnother) {
    PictureServer pictures;
    AnswerLaterPicturesFirst(pictures);
    std::vector<std::string> linesOfOne;
    for (const int atOnce : {1, 4}) {
        TempDir dir;
        RecordingWorkerHost host;
        host.folder = dir.path().string();
        const ApiCredentialList credentials;
        WorkerContext context(2, host, credentials, "");
        context.productNumber = 5;
        context.productTotal = 7;
        context.pictureTimeoutSeconds = 5;
        context.picturesAtOnce = atOnce;
        if (atOnce > 1)
            context.connections = net::ConnectionPool::Create();
        std::string answer = "<rsp><Responses><Response><Result><result><toReturn>";
        for (const char* name : {"p1-m.jpg", "p2-fail.jpg", "p3-m.jpg", "p4-m.jpg", "p5-m.jpg"})
            answer += "<imageList><originalImageURI>http://" + pictures.host() + "/pic/" + name +
                      "</originalImageURI></imageList>";
        answer += "</toReturn></result></Result></Response></Responses></rsp>";
        ASSERT_TRUE(context.document.load(answer, true, true));
        OfferRecord record;
        record.subject = "Cup";
        record.offerId = "8";

        ASSERT_TRUE(DownloadMainPictures(context, record));
        ASSERT_TRUE(context.failure.has_value()) << atOnce;
        EXPECT_EQ(context.failure->cause, FailureCause::PictureNotDownloaded);
        EXPECT_EQ(context.failure->detail, text::Utf8ToGbk("第 2 张：空答复"));
        EXPECT_TRUE(fs::is_empty(dir.path())) << atOnce;
        EXPECT_EQ(host.lines().size(), 3u) << atOnce; // the start line and two pictures' lines
        if (atOnce == 1)
            linesOfOne = host.lines();
        else
            EXPECT_EQ(host.lines(), linesOfOne);
    }
}

TEST(PicturesSideBySide, AStopWithPicturesInFlightEndsThemAllAtOnce) {
    // Every picture is held until the end of the test.
    std::mutex mutex;
    std::condition_variable changed;
    int arrived = 0;
    bool released = false;
    testing_support::LoopbackServer server;
    server.server().Get(R"(/pic/.*)", [&](const httplib::Request&, httplib::Response& response) {
        std::unique_lock lock(mutex);
        ++arrived;
        changed.notify_all();
        changed.wait_for(lock, 30s, [&] { return released; });
        response.set_content("late", "application/octet-stream");
    });
    server.start();

    TempDir dir;
    RecordingWorkerHost host;
    host.folder = dir.path().string();
    host.stopAfterSafePoints = 0; // the stop is there at the first safe point
    const ApiCredentialList credentials;
    WorkerContext context(3, host, credentials, "");
    context.pictureTimeoutSeconds = 60;
    context.picturesAtOnce = 4;
    context.connections = net::ConnectionPool::Create();
    net::Cancellation stop;
    context.cancellation = &stop;
    std::string answer = "<rsp><Responses><Response><Result><result><toReturn>";
    for (int i = 1; i <= 6; ++i)
        answer += "<imageList><originalImageURI>" + server.url("/pic/" + std::to_string(i)) +
                  "</originalImageURI></imageList>";
    answer += "</toReturn></result></Result></Response></Responses></rsp>";
    ASSERT_TRUE(context.document.load(answer, true, true));
    OfferRecord record;

    auto going =
        std::async(std::launch::async, [&] { return DownloadMainPictures(context, record); });
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return arrived == 4; }));
    }
    const auto stopped = std::chrono::steady_clock::now();
    stop.cancel();
    // Nominally at once; the bound is far below the downloads' own time-out of a minute.
    ASSERT_EQ(going.wait_for(10s), std::future_status::ready);
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, 5s);
    EXPECT_FALSE(going.get());
    EXPECT_TRUE(fs::is_empty(dir.path())); // no picture file
    EXPECT_EQ(host.lines().size(), 2u);    // the start line and the first picture's line
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(arrived, 4); // the fifth and sixth were never asked for
        released = true;
        changed.notify_all();
    }
}
