#include "package/DescriptionPictures.h"
#include "PictureServer.h"
#include "RecordingWorkerHost.h"
#include "simulator/Catalogue.h"
#include "support/TempDir.h"
#include "text/Digest.h"
#include "text/Gbk.h"
#include "text/TextOps.h"

#include <gtest/gtest.h>

#include <filesystem>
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

// Spaces, slashes, dots, colons, percent signs, backslashes and quotes are removed, so "Red
// Cup/1.0: 50%\x" keeps only "RedCup1050x"; a subject made only of such characters gives "", which
// the fallback test below relies on.
TEST(DescriptionPictureFolder, DropsTheCharactersAFolderNameCannotTake) {
    struct Case {
        std::string subject, folder;
    } cases[] = {
        {"Red Cup/1.0: 50%\\x", "RedCup1050x"},
        {"红色 杯子：大"_gbk, "红色杯子：大"_gbk}, // the full-width colon stays
        {"表/格"_gbk, "表格"_gbk},
        {" ./:%\\", ""},
        {"\"Red\" cup", "Redcup"}, // a quote would break the quoted link in the package
    };
    for (const Case& c : cases)
        EXPECT_EQ(DescriptionPictureFolder(c.subject), c.folder) << c.subject;
}

// Only GBK pairs of ideographs from U+4E00 to U+9FA5 become %XX pairs; ASCII, including escapes
// already present such as %20, passes through untouched.
TEST(PercentEncodeChinese, OnlyTheUnifiedIdeographRange) {
    struct Case {
        std::string address, encoded;
    } cases[] = {
        {"img/红.jpg"_gbk, "img/%BA%EC.jpg"},
        {"a/红红/b"_gbk, "a/%BA%EC%BA%EC/b"},
        {"a/一龥"_gbk, "a/%D2%BB%FD%9B"}, // U+4E00 and U+9FA5, the two ends
        {"a/，。ａ"_gbk, "a/，。ａ"_gbk}, // full-width punctuation and letters stay
        {"plain/a%20b.jpg?x=1", "plain/a%20b.jpg?x=1"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PercentEncodeChinese(c.address), c.encoded) << c.address;
}

namespace {

class DescriptionPicturesTest : public ::testing::Test {
protected:
    // context is built from host and credentials, which are declared before it and so already
    // exist; 4 is the worker number and productNumber 2 and productTotal 9 give the "2/9" seen in
    // every progress line.
    DescriptionPicturesTest() : context(4, host, credentials, "") {
        host.folder = (dir.path() / "goods").string();
        fs::create_directory(host.folder);
        host.options.download = true;
        // The tests below exercise the failure policies as 1 keeping a failed address, 2 emptying
        // it and 3 retrying once.
        host.options.failurePolicy = 1;
        context.productNumber = 2;
        context.productTotal = 9;
        context.pictureTimeoutSeconds = 5;
        record.subject = "Red Cup";
    }

    std::string img(const std::string& name) const {
        // Descriptions hold attributes with doubled quotes, as in src=""..."", so img and
        // background build the two tag forms that the two passes look for.
        return "<img src=\"\"http://" + pictures.host() + "/pic/" + name + "\"\">";
    }
    std::string background(const std::string& name) const {
        return "<td background=\"\"http://" + pictures.host() + "/pic/" + name + "\"\">";
    }
    // The local link of a picture address (without "http://") in the product's folder.
    std::string link(const std::string& address, const std::string& type) const {
        return "file://" + host.folder + "/RedCup/" + text::Md5Hex16(address) + "." + type;
    }
    std::string localFile(const std::string& address, const std::string& type) const {
        return host.folder + "/RedCup/" + text::Md5Hex16(address) + "." + type;
    }
    std::string address(const std::string& name) const { return pictures.host() + "/pic/" + name; }

    // Builds one progress line: worker 4, product 2/9, then match i of c in the current pass,
    // where c counts that pass's matches only, ending in CRLF unless another tail is given.
    static std::string Line(const std::string& lead, const std::string& middle, int i, int c,
                            const std::string& tail = "\r\n") {
        return " 线程：4"_gbk + lead + "2/9" + middle + std::to_string(i) + "/" +
               std::to_string(c) + tail;
    }
    static std::string Download(int i, int c) {
        return Line("  正在下载第:"_gbk, " 个宝贝 描述图片 "_gbk, i, c);
    }
    static std::string Skip(int i, int c) {
        // Skip replaces the CRLF tail with a notice that a non-Taobao address was passed over.
        return Line("  正在下载第:"_gbk, " 个宝贝 描述图片 "_gbk, i, c,
                    "  非淘宝空间图片 已跳过\r\n"_gbk);
    }
    static std::string Deleted(int i, int c) {
        return Line("  第:"_gbk, " 个宝贝 描述图片 字节集为0 已经删除 "_gbk, i, c);
    }
    static std::string Retry(int i, int c) {
        return Line("  第:"_gbk, " 个宝贝 描述图片 字节集为0 正在重新下载 "_gbk, i, c);
    }
    static std::string RetryFailed(int i, int c) {
        return Line("  第:"_gbk, " 个宝贝 描述图片 字节集为0 重新下载失败===已经删除图片 "_gbk, i,
                    c);
    }

    TempDir dir;
    PictureServer pictures;
    RecordingWorkerHost host;
    const ApiCredentialList credentials;
    WorkerContext context;
    OfferRecord record;
};

} // namespace

TEST_F(DescriptionPicturesTest, SwitchedOffDoesNothing) {
    host.options.download = false;
    record.description = img("a.jpg");
    // With downloading off the description is untouched, no request reaches the server and no line
    // is written.
    ASSERT_TRUE(LocaliseDescriptionPictures(context, record));
    EXPECT_EQ(record.description, img("a.jpg"));
    EXPECT_TRUE(pictures.targets().empty());
    EXPECT_TRUE(host.lines().empty());
}

TEST_F(DescriptionPicturesTest, BothPassesStoreThePicturesAndRelinkTheDescription) {
    // The description mixes a repeated address, a background, and an uppercase IMG tag whose query
    // holds "&amp;", to show tag case does not matter and each match is handled on its own.
    record.description = "<p>" + img("a.jpg") + "x" + background("b.png") + img("a.jpg") +
                         "<IMG alt=\"\"\"\" SRC=\"\"http://" + address("c.gif?w=1&amp;h=2") +
                         "\"\" />";
    ASSERT_TRUE(LocaliseDescriptionPictures(context, record));

    const std::string a = address("a.jpg"), b = address("b.png"), c = address("c.gif?w=1&amp;h=2");
    EXPECT_EQ(record.description, "<p><img src=\"\"" + link(a, "jpg") + "\"\">x" +
                                      "<td background=\"\"" + link(b, "png") + "\"\">" +
                                      "<img src=\"\"" + link(a, "jpg") + "\"\">" +
                                      "<IMG alt=\"\"\"\" SRC=\"\"" + link(c, "gif") + "\"\" />");
    EXPECT_EQ(ReadFileBytes(localFile(a, "jpg")), kJpegBytes);
    EXPECT_EQ(ReadFileBytes(localFile(b, "png")), kPngBytes);
    EXPECT_EQ(ReadFileBytes(localFile(c, "gif")), kGifBytes);
    // The image pass saw three matches (a twice), the background pass one.
    EXPECT_EQ(host.lines(), (std::vector<std::string>{Download(1, 3), Download(2, 3),
                                                      Download(3, 3), Download(1, 1)}));
    // Each match costs two requests, one to learn the type and one for the file, so a.jpg matched
    // twice costs 4 and b.png once costs 2.
    EXPECT_EQ(pictures.requests("/pic/a.jpg"), 4); // type, then the file; and again for match 2
    EXPECT_EQ(pictures.requests("/pic/b.png"), 2);
    // "amp;" is dropped from the address that is fetched, not from the name.
    const auto targets = pictures.targets();
    // The fetched target has "&amp;" turned into "&", while link(c, "gif") hashes the address with
    // "&amp;" as written.
    EXPECT_EQ(std::count(targets.begin(), targets.end(), "/pic/c.gif?w=1&h=2"), 2);
}

TEST_F(DescriptionPicturesTest, KeepPolicyLeavesAFailedPictureRemote) {
    record.description = img("fail.jpg");
    ASSERT_TRUE(LocaliseDescriptionPictures(context, record));
    EXPECT_EQ(record.description, img("fail.jpg"));
    EXPECT_FALSE(fs::exists(localFile(address("fail.jpg"), ".JPG")));
    // Under the keep policy the address stays remote and nothing is stored; only the download line
    // appears, with no failure line.
    EXPECT_EQ(host.lines(), std::vector<std::string>{Download(1, 1)});
}

TEST_F(DescriptionPicturesTest, DeletePolicyRemovesTheAddressButKeepsTheTag) {
    // Policy 2 empties the failed src but keeps the tag, and its deleted line comes right after
    // that match's download line, before the next match.
    host.options.failurePolicy = 2;
    record.description = img("fail.jpg") + img("a.jpg");
    ASSERT_TRUE(LocaliseDescriptionPictures(context, record));
    EXPECT_EQ(record.description,
              "<img src=\"\"\"\"><img src=\"\"" + link(address("a.jpg"), "jpg") + "\"\">");
    EXPECT_EQ(host.lines(),
              (std::vector<std::string>{Download(1, 2), Deleted(1, 2), Download(2, 2)}));
}

TEST_F(DescriptionPicturesTest, RetryPolicyTriesOnceMore) {
    host.options.failurePolicy = 3;
    // One request fails, so once.jpg costs 3: type, failed file, retried file; the retry line
    // reports the failure before the successful second try.
    pictures.failingRequest = 1; // the file download fails once, the retry succeeds
    record.description = img("once.jpg");
    ASSERT_TRUE(LocaliseDescriptionPictures(context, record));
    EXPECT_EQ(record.description, "<img src=\"\"" + link(address("once.jpg"), "jpg") + "\"\">");
    EXPECT_EQ(ReadFileBytes(localFile(address("once.jpg"), "jpg")), kJpegBytes);
    EXPECT_EQ(host.lines(), (std::vector<std::string>{Download(1, 1), Retry(1, 1)}));
    EXPECT_EQ(pictures.requests("/pic/once.jpg"), 3);
}

TEST_F(DescriptionPicturesTest, RetryPolicyReportsTheSecondFailureOnlyInTheBackgroundPass) {
    host.options.failurePolicy = 3;
    // In the img pass the second failure writes no line after the retry line, while the background
    // pass adds the retry-failed line; in both passes the address is emptied.
    record.description = img("fail1.jpg") + background("fail2.jpg");
    ASSERT_TRUE(LocaliseDescriptionPictures(context, record));
    EXPECT_EQ(record.description, "<img src=\"\"\"\"><td background=\"\"\"\">");
    EXPECT_EQ(host.lines(), (std::vector<std::string>{Download(1, 1), Retry(1, 1), Download(1, 1),
                                                      Retry(1, 1), RetryFailed(1, 1)}));
}

TEST_F(DescriptionPicturesTest, HtmlInsteadOfAPictureIsStoredUnderItsHexType) {
    // An HTML answer is still stored and linked, under the type name the test expects here.
    record.description = img("missing.html");
    ASSERT_TRUE(LocaliseDescriptionPictures(context, record));
    const std::string a = address("missing.html");
    EXPECT_EQ(record.description, "<img src=\"\"" + link(a, "3C68746D6C.JPG") + "\"\">");
    EXPECT_EQ(ReadFileBytes(localFile(a, "3C68746D6C.JPG")), kHtmlBytes);
}

TEST_F(DescriptionPicturesTest, TaobaoOnlySkipsOtherAddressesAndStoresEvenEmptyDownloads) {
    host.options.taobaoOnly = true;
    // Policy 2 is set only to show it is ignored in this branch: the failed download is stored as
    // an empty file and linked anyway.
    host.options.failurePolicy = 2; // no failure policy in this branch
    record.description = img("a.jpg") + img("taobao-fail.jpg");
    ASSERT_TRUE(LocaliseDescriptionPictures(context, record));
    const std::string failed = address("taobao-fail.jpg");
    // a.jpg is skipped without any request and keeps its remote address, while taobao-fail.jpg is
    // linked to its empty ".JPG" file.
    EXPECT_EQ(record.description, img("a.jpg") + "<img src=\"\"" + link(failed, ".JPG") + "\"\">");
    EXPECT_TRUE(fs::exists(localFile(failed, ".JPG")));
    EXPECT_EQ(ReadFileBytes(localFile(failed, ".JPG")), "");
    EXPECT_EQ(pictures.requests("/pic/a.jpg"), 0);
    EXPECT_EQ(host.lines(), (std::vector<std::string>{Skip(1, 2), Download(2, 2)}));
}

TEST_F(DescriptionPicturesTest, ChineseCharactersAreFetchedAsPercentEncodedGbk) {
    // The fetched target is the percent-encoded GBK form of the address, but the stored name
    // hashes the raw GBK address.
    record.description = "<img src=\"\"http://" + pictures.host() + "/pic/红杯.jpg\"\">"_gbk;
    ASSERT_TRUE(LocaliseDescriptionPictures(context, record));
    const auto targets = pictures.targets();
    EXPECT_NE(std::find(targets.begin(), targets.end(), "/pic/%BA%EC%B1%AD.jpg"), targets.end());
    // The name still comes from the address as written.
    const std::string name = text::Md5Hex16(pictures.host() + "/pic/红杯.jpg"_gbk);
    const std::size_t at =
        record.description.find("file://" + host.folder + "/RedCup/" + name + ".");
    ASSERT_NE(at, std::string::npos) << record.description;
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(fs::path(host.folder) / "RedCup"))
        files.push_back(entry.path().filename().string());
    ASSERT_EQ(files.size(), 1u);
    // Md5Hex16 gives 16 characters, so the first 17 are the name and its dot; the type after the
    // dot is not checked here.
    EXPECT_EQ(files[0].substr(0, 17), name + ".");
    EXPECT_EQ(ReadFileBytes(host.folder + "/RedCup/" + files[0]), kJpegBytes);
}

TEST_F(DescriptionPicturesTest, ChineseSubjectMakesAUtf8FolderAndAGbkLink) {
    // The folder on disk is named in UTF-8, while the link written into the GBK description
    // carries the GBK folder name.
    record.subject = "红色 杯子"_gbk;
    record.description = img("a.jpg");
    ASSERT_TRUE(LocaliseDescriptionPictures(context, record));
    const fs::path folder = fs::path(host.folder) / "红色杯子";
    EXPECT_TRUE(fs::is_directory(folder));
    const std::string name = text::Md5Hex16(address("a.jpg")) + ".jpg";
    EXPECT_EQ(ReadFileBytes((folder / name).string()), kJpegBytes);
    EXPECT_EQ(record.description,
              "<img src=\"\"file://" + host.folder + "/红色杯子/"_gbk + name + "\"\">");
}

TEST_F(DescriptionPicturesTest, SubjectWithoutAnyFolderCharacterUsesThePictureFolder) {
    // Nothing of this subject survives DescriptionPictureFolder, so files go straight into
    // host.folder and a notice line comes first, giving three lines: notice, img pass download,
    // background pass download.
    record.subject = " ./: ";
    record.description = img("a.jpg") + background("b.png");
    ASSERT_TRUE(LocaliseDescriptionPictures(context, record));
    const std::string a = address("a.jpg");
    EXPECT_EQ(ReadFileBytes(host.folder + "/" + text::Md5Hex16(a) + ".jpg"), kJpegBytes);
    EXPECT_NE(
        record.description.find("\"\"file://" + host.folder + "/" + text::Md5Hex16(a) + ".jpg\"\""),
        std::string::npos);
    const auto lines = host.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], " 线程：4  第:2/9 个宝贝 描述图片文件夹名为空 图片存入图片文件夹\r\n"_gbk);
    EXPECT_EQ(lines[1], Download(1, 1));
}

TEST_F(DescriptionPicturesTest, RelativePictureFolderGivesAnAbsoluteLink) {
    const fs::path previous = fs::current_path();
    // The working directory is changed so the relative "goods" resolves inside dir, and it is
    // restored before the assertion so a failure cannot leave it changed for later tests.
    fs::current_path(dir.path());
    host.folder = "goods";
    record.description = img("a.jpg");
    const bool going = LocaliseDescriptionPictures(context, record);
    fs::current_path(previous);
    ASSERT_TRUE(going);
    EXPECT_EQ(record.description, "<img src=\"\"file://" + (dir.path() / "goods").string() +
                                      "/RedCup/" + text::Md5Hex16(address("a.jpg")) + ".jpg\"\">");
}

TEST_F(DescriptionPicturesTest, StopAfterADownloadWritesNothingMore) {
    // The stop falls between the type request and the file request of the first match, so a.jpg is
    // never written and b.png is never asked for.
    host.stopAfterSafePoints = 1; // the type download passes, the file download meets the stop
    record.description = img("a.jpg") + img("b.png");
    EXPECT_FALSE(LocaliseDescriptionPictures(context, record));
    EXPECT_EQ(host.lines(), std::vector<std::string>{Download(1, 2)});
    EXPECT_FALSE(fs::exists(localFile(address("a.jpg"), "jpg")));
    EXPECT_EQ(pictures.requests("/pic/b.png"), 0);
}

TEST_F(DescriptionPicturesTest, DescriptionWithoutPicturesIsUnchanged) {
    // An ftp address is not a match, so there are no lines and the RedCup folder is never created;
    // it only appears once a picture is stored.
    record.description = "<p>no pictures, <img src=\"\"ftp://x/a.jpg\"\"></p>";
    ASSERT_TRUE(LocaliseDescriptionPictures(context, record));
    EXPECT_EQ(record.description, "<p>no pictures, <img src=\"\"ftp://x/a.jpg\"\"></p>");
    EXPECT_TRUE(host.lines().empty());
    EXPECT_FALSE(fs::exists(fs::path(host.folder) / "RedCup"));
}

TEST_F(DescriptionPicturesTest, SmallAndRepeatedPicturesLeaveTheDescription) {
    // The second field drops small pictures and the third drops repeated bytes, as the next test
    // shows each alone.
    host.care = {0, 50, true};
    // Bytes are generated from the file name, so same-7-a and same-7-b share bytes and count as a
    // repeat of each other.
    pictures.answer = [](const std::string& path, int) {
        return simulator::PictureBytes(path.substr(std::string("/pic/").size()));
    };
    // big.jpg twice, a repeat of its bytes under another address, a spacer, an icon, a line
    // 12 pixels high, a picture that is no picture, and a background spacer.
    record.description = "<p>" + img("same-7-a.jpg") + img("spacer-7.gif") + "text" +
                         img("same-7-a.jpg") + img("same-7-b.jpg") + img("icon-7.png") +
                         img("line-7.jpg") + img("page.html") + img("other-7.png") + "</p>" +
                         background("spacer-7b.gif") + "x</td>";
    ASSERT_TRUE(LocaliseDescriptionPictures(context, record));

    const std::string kept = link(address("same-7-a.jpg"), "jpg");
    const std::string other = link(address("other-7.png"), "png");
    const std::string page = link(address("page.html"), "444154417C.JPG");
    // Six pictures go: the second same-7-a, same-7-b, spacer-7, icon-7, line-7 and the background
    // spacer, whose removal leaves "<td >"; page.html stays because it is no picture, and its type
    // is the one the test expects.
    EXPECT_EQ(record.description, "<p><img src=\"\"" + kept + "\"\">text<img src=\"\"" + page +
                                      "\"\"><img src=\"\"" + other + "\"\"></p><td >x</td>");
    // Only the kept pictures are written.
    std::set<std::string> files;
    for (const auto& entry : fs::directory_iterator(host.folder + "/RedCup"))
        files.insert(entry.path().filename().string());
    const auto name = [](const std::string& path) { return fs::path(path).filename().string(); };
    EXPECT_EQ(files, (std::set<std::string>{name(kept), name(page), name(other)}));
    EXPECT_EQ(ReadFileBytes(localFile(address("same-7-a.jpg"), "jpg")),
              simulator::PictureBytes("same-7-a.jpg"));
    const std::vector<std::string> lines = host.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), " 线程：4  第:2/9 个宝贝 描述图片 已去除小图或重复图片 6 张\r\n"_gbk);
}

TEST_F(DescriptionPicturesTest, EachDropSettingAlone) {
    pictures.answer = [](const std::string& path, int) {
        return simulator::PictureBytes(path.substr(std::string("/pic/").size()));
    };
    const std::string description =
        img("same-8-a.jpg") + img("spacer-8.gif") + img("same-8-b.jpg") + img("same-8-a.jpg");
    struct Case {
        rules::PictureCare care;
        int kept; // img tags left
    } cases[] = {
        {{0, 0, false}, 4},  // off: as always
        {{0, 50, false}, 3}, // the spacer goes
        {{0, 0, true}, 2},   // the repeats go, the spacer stays
    };
    for (const Case& c : cases) {
        host.care = c.care;
        record.description = description;
        const std::size_t linesBefore = host.lines().size();
        ASSERT_TRUE(LocaliseDescriptionPictures(context, record));
        int tags = 0;
        // Searching again from one past each hit counts every "<img" exactly once.
        for (std::size_t at = 0; (at = record.description.find("<img", at)) != std::string::npos;
             ++at)
            ++tags;
        EXPECT_EQ(tags, c.kept) << record.description;
        const std::vector<std::string> lines = host.lines();
        // Four download lines, and a count when something went.
        EXPECT_EQ(lines.size() - linesBefore, c.kept == 4 ? 4u : 5u);
    }
}
