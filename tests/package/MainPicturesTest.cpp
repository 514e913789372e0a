/*
 * Tests DownloadMainPictures, which reads the picture addresses under imageList in
 * context.document, fetches each from a local PictureServer, and writes each one into host.folder
 * under a 32-hex-digit name. The file extension follows host.type, and the names are recorded in
 * record.pictureList. The fixture builds the answer XML and the progress lines that
 * RecordingWorkerHost should capture, and listedNames parses pictureList back into names. The
 * cases cover list order, a fetch or a write that fails, an empty list, a stop request, and
 * squaring pictures to host.care.mainSize, plus the UniqueMillisecondStamp helper.
 */
#include "package/MainPictures.h"
#include "PictureServer.h"
#include "RecordingWorkerHost.h"
#include "imaging/SquarePicture.h"
#include "package/OfferMapping.h"
#include "simulator/Catalogue.h"
#include "support/TempDir.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

using namespace package;
using namespace text::literals;
using package_test::kGifBytes;
using package_test::kHtmlBytes;
using package_test::kJpegBytes;
using package_test::kPngBytes;
using package_test::PictureServer;
using package_test::RecordingWorkerHost;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
namespace fs = std::filesystem;

namespace {

// A JPEG whose frame header claims width × height, whatever its data.
std::string ClaimingSize(std::string jpeg, int width, int height) {
    // Starts past the two-byte start-of-image marker and looks for the FF C0 frame marker. Height
    // sits at offsets 5–6 and width at 7–8, and the bound i + 9 < size keeps both inside the
    // string.
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (static_cast<unsigned char>(jpeg[i]) == 0xFF &&
            static_cast<unsigned char>(jpeg[i + 1]) == 0xC0) {
            // Both values are written big-endian. For example, 20000 is 0x4E20, written as 0x4E
            // then 0x20.
            jpeg[i + 5] = static_cast<char>(height >> 8);
            jpeg[i + 6] = static_cast<char>(height & 0xFF);
            jpeg[i + 7] = static_cast<char>(width >> 8);
            jpeg[i + 8] = static_cast<char>(width & 0xFF);
            // Only the first frame header found is changed.
            break;
        }
    return jpeg;
}

class MainPicturesTest : public ::testing::Test {
protected:
    // Worker number 1, the recording host, no credentials and an empty address. Host and
    // credentials are declared before context, so they are built before it takes them.
    MainPicturesTest() : context(1, host, credentials, "") {
        host.folder = dir.path().string();
        // Product 3 of 12 is what the expected "3/12" progress lines are built from.
        context.productNumber = 3;
        context.productTotal = 12;
        context.pictureTimeoutSeconds = 5;
        record.subject = "Cup";
        record.offerId = "42";
    }

    void loadImages(const std::vector<std::string>& names) {
        // Builds one imageList per name, each pointing at the local server's /pic/ path, so the
        // server decides what each picture's bytes are.
        std::string answer = "<rsp><Responses><Response><Result><result><toReturn>";
        for (const std::string& name : names)
            answer += "<imageList><originalImageURI>http://" + pictures.host() + "/pic/" + name +
                      "</originalImageURI><size>1</size></imageList>";
        answer += "</toReturn></result></Result></Response></Responses></rsp>";
        ASSERT_TRUE(context.document.load(answer, true, true));
    }

    // The names of pictureList, checking its form on the way.
    std::vector<std::string> listedNames() const {
        // An entry is 32 lowercase hex digits, ":1:", its zero-based index and ":|;". For example,
        // the first picture ends in ":1:0:|;".
        static const std::regex kEntry("([0-9a-f]{32}):1:([0-9]+):\\|;");
        std::vector<std::string> names;
        std::string rest = record.pictureList;
        std::smatch match;
        // Requiring position 0 means entries must follow one another with nothing between them.
        // Any text left over ends the loop and is caught by the check after it.
        while (std::regex_search(rest, match, kEntry) && match.position() == 0) {
            // The index field must equal the number of names read so far, which pins the list to
            // download order.
            EXPECT_EQ(match[2].str(), std::to_string(names.size()));
            names.push_back(match[1].str());
            rest = match.suffix();
        }
        EXPECT_EQ(rest, "") << record.pictureList;
        return names;
    }

    // `done`: the closing line that only a product whose pictures all came gets.
    static std::vector<std::string> Lines(int pictures, bool done = true) {
        // All lines are GBK through the _gbk literal and end in CRLF: a start line, then one line
        // per picture numbered from 1.
        std::vector<std::string> lines{"  开始下载 第：3/12  个宝贝   宝贝主图数据！\r\n"_gbk};
        for (int x = 1; x <= pictures; ++x)
            lines.push_back("  正在下载 第："_gbk + std::to_string(x) +
                            "  张 宝贝主图数据... \r\n"_gbk);
        if (done)
            lines.push_back("  下载完毕 第：3/12  个宝贝   宝贝主图数据！\r\n"_gbk);
        return lines;
    }

    TempDir dir;
    PictureServer pictures;
    RecordingWorkerHost host;
    const ApiCredentialList credentials;
    // Declared after host and credentials, which it is built from, so members are initialised in
    // the order it needs.
    WorkerContext context;
    OfferRecord record;
};

} // namespace

TEST_F(MainPicturesTest, EveryPictureGetsAnMd5NameInListOrder) {
    // Runs type 5 and then type 4 in the same fixture. Only the lines added in each pass are
    // compared, from linesBefore onward.
    for (int type : {5, 4}) {
        host.type = type;
        const std::size_t linesBefore = host.lines().size();
        loadImages({"1.jpg", "2.gif", "3.png", "4.html"});
        // A stale value that must be replaced, not appended to.
        record.pictureList = "left from before";
        ASSERT_TRUE(DownloadMainPictures(context, record));

        const std::vector<std::string> names = listedNames();
        ASSERT_EQ(names.size(), 4u);
        // Four distinct names, so no two pictures share a file.
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 4u);
        const std::string extension = type == 4 ? ".ali" : ".tbi";
        // Each file holds exactly the served bytes, the HTML page included: something that is not
        // a picture is still kept as it came.
        EXPECT_EQ(ReadFileBytes(host.folder + "/" + names[0] + extension), kJpegBytes);
        EXPECT_EQ(ReadFileBytes(host.folder + "/" + names[1] + extension), kGifBytes);
        EXPECT_EQ(ReadFileBytes(host.folder + "/" + names[2] + extension), kPngBytes);
        EXPECT_EQ(ReadFileBytes(host.folder + "/" + names[3] + extension), kHtmlBytes);
        // The imageList entries are removed from the document once read.
        EXPECT_EQ(context.document.childCount(std::string(kAnswerPrefix) + "/imageList"), 0u);
        const std::vector<std::string> lines = host.lines();
        EXPECT_EQ(std::vector<std::string>(lines.begin() + linesBefore, lines.end()), Lines(4));
        EXPECT_FALSE(context.failure.has_value());
    }
}

// A main picture that does not come fails the product with its cause: no empty file stands in
// for it, the pictures written before it go, the later ones are not fetched, and the closing
// line of success is not written (the run writes the product's failure line).
TEST_F(MainPicturesTest, AMainPictureThatDoesNotComeFailsTheProduct) {
    struct Case {
        std::string second; // the address of picture 2
        std::string detail; // UTF-8
    } cases[] = {
        {"http://" + pictures.host() + "/pic/fail.jpg", "第 2 张：空答复"},
        {"http://127.0.0.1:1/2.jpg", "第 2 张：连接被拒绝"},
    };
    for (const Case& c : cases) {
        const std::size_t linesBefore = host.lines().size();
        // The fixture is reused across cases, so the previous case's failure is cleared first.
        context.failure.reset();
        const std::string pic = "http://" + pictures.host() + "/pic/";
        ASSERT_TRUE(context.document.load(
            "<rsp><Responses><Response><Result><result><toReturn><imageList><originalImageURI>" +
                pic + "1.jpg</originalImageURI></imageList><imageList><originalImageURI>" +
                c.second + "</originalImageURI></imageList><imageList><originalImageURI>" + pic +
                "3.jpg</originalImageURI></imageList>"
                "</toReturn></result></Result></Response></Responses></rsp>",
            true, true));
        // The call returns true even though the product failed; the failure travels in
        // context.failure. A false return is reserved for a stop, as the stop test shows.
        ASSERT_TRUE(DownloadMainPictures(context, record));
        ASSERT_TRUE(context.failure.has_value()) << c.detail;
        EXPECT_EQ(context.failure->cause, FailureCause::PictureNotDownloaded);
        // The detail is held in GBK and compared here after converting it to UTF-8.
        EXPECT_EQ(text::GbkToUtf8(context.failure->detail), c.detail);
        // Picture 1, written before picture 2 failed, has been removed.
        EXPECT_TRUE(fs::is_empty(dir.path())) << c.detail;
        EXPECT_EQ(pictures.requests("/pic/3.jpg"), 0) << c.detail;
        const std::vector<std::string> lines = host.lines();
        // The start line and the lines for pictures 1 and 2, with no closing line.
        EXPECT_EQ(std::vector<std::string>(lines.begin() + linesBefore, lines.end()),
                  Lines(2, false))
            << c.detail;
    }
    // Uses the failure left by the last case, the refused connection, formatted for worker 2 and
    // product 3 of 12.
    EXPECT_EQ(ProductFailureLine(2, 3, 12, *context.failure),
              "线程：2  第：3/12 个宝贝 失败：主图下载失败（第 2 张：连接被拒绝）\r\n"_gbk);
}

TEST_F(MainPicturesTest, NoPicturesGiveAnEmptyList) {
    loadImages({});
    record.pictureList = "old";
    // An empty image list still succeeds and clears the stale list.
    ASSERT_TRUE(DownloadMainPictures(context, record));
    EXPECT_EQ(record.pictureList, "");
    // The start and closing lines are written even with no pictures between them.
    EXPECT_EQ(host.lines(), Lines(0));
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(MainPicturesTest, StopAfterADownloadWritesNoFileAndNoLine) {
    loadImages({"1.jpg", "2.jpg"});
    // The host asks to stop at its first safe point, which comes after the first picture is
    // fetched. The function returns false and keeps nothing.
    host.stopAfterSafePoints = 0;
    EXPECT_FALSE(DownloadMainPictures(context, record));
    EXPECT_TRUE(fs::is_empty(dir.path()));
    EXPECT_EQ(host.lines().size(), 2u); // the start line and the first picture's line
    EXPECT_EQ(pictures.requests("/pic/2.jpg"), 0);
}

TEST(UniqueMillisecondStamp, NeverRepeatsAndFollowsTheClock) {
    std::set<std::string> stamps;
    // 2000 calls in a row fall within a few milliseconds, so a plain clock reading would repeat.
    // Each stamp must still differ.
    for (int i = 0; i < 2000; ++i)
        stamps.insert(UniqueMillisecondStamp());
    EXPECT_EQ(stamps.size(), 2000u);
    // The set orders strings, so this is the smallest stamp as text, parsed as a decimal number.
    const long long first = std::stoll(*stamps.begin());
    EXPECT_GT(first, 1'000'000'000'000LL); // milliseconds of a date after 2001
}

// A picture that cannot be written (a full disk, a folder gone) fails the product: its row
// would name a file that is not there.
TEST_F(MainPicturesTest, APictureThatCannotBeWrittenFailsTheProduct) {
    // A folder that does not exist, so the first write fails.
    host.folder = dir.file("gone/pictures");
    loadImages({"1.jpg", "2.jpg"});
    context.failure.reset();
    ASSERT_TRUE(DownloadMainPictures(context, record));
    ASSERT_TRUE(context.failure.has_value());
    EXPECT_EQ(context.failure->cause, FailureCause::PictureNotWritten);
    // rfind from position 0 tests that the detail starts with the folder path and a slash.
    EXPECT_EQ(context.failure->detail.rfind(host.folder + "/", 0), 0u) << context.failure->detail;
}

TEST_F(MainPicturesTest, SquaredUnderTheSameNamesAndBadPicturesKeptWithALine) {
    // Pictures larger than 800 or not square are expected to be squared to this size.
    host.care.mainSize = 800;
    const std::string wide = simulator::PictureBytes("main-675-0.jpg");   // 1200 × 900
    const std::string square = simulator::PictureBytes("main-675-2.jpg"); // 600 × 600
    const std::string huge = ClaimingSize(wide, 20000, 20000);
    // Serves by path; any other path gets the HTML page.
    pictures.answer = [&](const std::string& path, int) -> std::string {
        if (path == "/pic/wide.jpg")
            return wide;
        if (path == "/pic/square.jpg")
            return square;
        if (path == "/pic/huge.jpg")
            return huge;
        return kHtmlBytes;
    };
    loadImages({"wide.jpg", "square.jpg", "page.html", "huge.jpg"});
    ASSERT_TRUE(DownloadMainPictures(context, record));

    const std::vector<std::string> names = listedNames();
    ASSERT_EQ(names.size(), 4u);
    auto file = [&](std::size_t i) { return ReadFileBytes(host.folder + "/" + names[i] + ".tbi"); };
    // The expected bytes come from the same squaring call, so the test checks that squaring was
    // applied, not the pixels themselves.
    const imaging::SquaredPicture again = imaging::SquarePicture(wide, 800);
    EXPECT_EQ(file(0), again.bytes); // squared, under the name it always had
    EXPECT_EQ(file(1), square);      // already square and small enough: the same bytes
    EXPECT_EQ(file(2), kHtmlBytes);  // no picture: as it came
    EXPECT_EQ(file(3), huge);        // refused before decoding: as it came

    std::vector<std::string> expected = Lines(4);
    // Index 4 of [start, 1, 2, 3, 4, done] places the warning right after picture 3's line.
    expected.insert(expected.begin() + 4,
                    "  第：3  张 宝贝主图不是可以识别的图片，按原样保存！\r\n"_gbk);
    // Inserted before the closing line, so it follows picture 4's line.
    expected.insert(expected.end() - 1,
                    "  第：4  张 宝贝主图像素过多（20000×20000），按原样保存！\r\n"_gbk);
    EXPECT_EQ(host.lines(), expected);
}
