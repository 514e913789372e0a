// End-to-end: tallowmere-cli package against the marketplace simulator on loopback.

#include "collect/ListFile.h"
#include "simulator/Catalogue.h"
#include "simulator/Marketplace.h"
#include "support/LoopbackServer.h"
#include "support/PackageRows.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "text/Digest.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

using namespace text::literals;
using testing_support::ReadFileBytes;
using testing_support::RunProcess;
using testing_support::WriteFileBytes;

namespace {

const std::vector<std::string> kGoodIds = {"610000000001", "610000000002", "610000000003"};
const std::string kFailingId = "699999999999";

std::string CleanedSubject(const std::string& id) {
    return "模拟宝贝 "_gbk + id + " \"保温杯\" 水壶 特价 包邮【新款】 "_gbk;
}

// Derives the folder name the tests expect for a product's description pictures: the subject with
// every '/', '\\', '.', '%', space, ':' and '"' removed. For example, the subject `a b.c/d` gives
// `abcd`.
std::string PictureFolderName(const std::string& subject) {
    std::string name;
    for (char c : subject)
        if (std::string_view("/\\.% :\"").find(c) == std::string_view::npos)
            name += c;
    return name;
}

// Each test gets a fresh temporary folder and a marketplace simulator served on loopback. It also
// gets helpers that write the options and list files and run the CLI with them.
class PackageCliTest : public ::testing::Test {
protected:
    // The marketplace is built before its routes are registered, and the routes before the server
    // starts. The out folder is created here because the CLI refuses a package path whose folder
    // is missing, as FailuresGiveTheirExitCodes checks.
    void SetUp() override {
        simulator::MarketplaceOptions options;
        options.failingOffers = {kFailingId};
        marketplace_ = std::make_unique<simulator::Marketplace>(options);
        marketplace_->registerRoutes(server_.server());
        server_.start();
        packageDir_ = dir_.file("out");
        std::filesystem::create_directory(packageDir_);
    }

    // Writes a GBK options file with CRLF line ends. Picture download is on, `type` selects the
    // package format (5 or 4 here), `preset` is the preset-service address, and the gateway is the
    // loopback server's host:port without a scheme.
    void writeOptions(int type, const std::string& preset) {
        WriteFileBytes(ini_, "[DL_PIC]\r\ndownload=真\r\ntaobao_only=假\r\nfall=3\r\nqcl=2\r\n"
                             "[SAVE]\r\ntype="_gbk +
                                 std::to_string(type) + "\r\n[SERVER]\r\npreset=" + preset +
                                 "\r\ngateway=" + server_.hostPort() + "\r\n");
    }

    // Writes five rows: the three good offers, the failing one, and one with an empty ID. The CLI
    // drops the empty-ID row, so a run counts 4 products, 3 succeeding and 1 failing.
    void writeList() {
        std::vector<collect::ProductListRow> rows;
        for (const std::string& id : kGoodIds)
            rows.push_back({"宝贝"_gbk + id, "9.90", "http://detail.1688.com/offer/" + id, id});
        rows.push_back({"坏的"_gbk, "1", "http://detail.1688.com/offer/x", kFailingId});
        rows.push_back({"无ID"_gbk, "1", "http://detail.1688.com/offer/y", ""});
        WriteFileBytes(list_, collect::ListFileBytes(rows));
    }

    // The output path is a parameter so tests can pass missing folders, bad names or paths already
    // taken by a folder.
    testing_support::ProcessResult run(const std::string& out) {
        return RunProcess(TALLOWMERE_CLI, {"package", "--list", list_, "--out", out, "--options",
                                           ini_, "--remaining", remaining_});
    }

    // Main pictures land in a `goods` folder beside the package, under 32-hex-digit names.
    std::string pictureFolder() const { return packageDir_ + "/goods"; }

    // `dir_` is declared first because the initialisers of `ini_`, `list_` and `remaining_` call
    // `dir_.file`. Members are destroyed in reverse order, which is how `server_` goes before
    // `marketplace_`.
    testing_support::TempDir dir_;
    std::unique_ptr<simulator::Marketplace> marketplace_;
    testing_support::LoopbackServer server_; // stops before the marketplace its handlers read
    std::string packageDir_;
    const std::string ini_ = dir_.file("options.ini");
    const std::string list_ = dir_.file("list.txt");
    const std::string remaining_ = dir_.file("remaining.txt");
};

TEST_F(PackageCliTest, TaobaoAssistantPackageWithPicturesAndLocalLinks) {
    writeOptions(5, server_.url(""));
    writeList();
    const auto result = run(packageDir_ + "/goods.csv");
    ASSERT_EQ(result.exitCode, 0) << result.err << result.out;
    // Four products remain after the empty-ID row is dropped. Of these, three are fetched and one
    // fails before the file is written.
    EXPECT_NE(result.out.find("去除空ID宝贝【实际宝贝数量为4  个宝贝】"), std::string::npos);
    EXPECT_NE(result.out.find("个宝贝 下载完成！成功： 3 失败：1 正在写文件..."),
              std::string::npos);
    EXPECT_NE(result.out.find(" 文件写成功！"), std::string::npos);

    const std::string file = ReadFileBytes(packageDir_ + "/goods.csv");
    // The first header line is "version 1.00" followed by 47 commas, which makes 48 fields, and it
    // ends with CRLF.
    const std::string header1 = "version 1.00" + std::string(47, ',') + "\r\n";
    ASSERT_EQ(file.substr(0, header1.size()), header1);
    const auto rows = testing_support::SplitPackageRows(file, ',');
    // The file has three header lines (version, field names, captions) plus one row per good
    // offer. The failing offer gets no row.
    ASSERT_EQ(rows.size(), 3u + 3u);
    // Row 1 holds field names and row 2 their captions. Column 36 is num_id, which the loop uses
    // to find each row's offer, and column 47 is the last of 48.
    EXPECT_EQ(rows[1][0], "title");
    EXPECT_EQ(rows[1][36], "num_id");
    EXPECT_EQ(rows[2][0], "宝贝名称"_gbk);
    EXPECT_EQ(rows[2][47], "无线详情"_gbk);

    std::set<std::string> ids;
    for (std::size_t r = 3; r < rows.size(); ++r) {
        const auto& row = rows[r];
        ASSERT_EQ(row.size(), 48u);
        const std::string id = row[36];
        ids.insert(id);
        EXPECT_EQ(row[0], CleanedSubject(id));
        EXPECT_EQ(row[3], "1");
        EXPECT_EQ(row[7], "19.90");
        EXPECT_EQ(row[30], ";");
        EXPECT_EQ(row[46], "0.35");

        // Main pictures: 32-digit names in the picture folder with the bytes served.
        std::smatch names;
        // Column 28 must list exactly two main pictures, as `name:1:index:|;` with indexes 0 and
        // 1. The captured names locate the files so their bytes can be compared with what the
        // simulator served: a jpg first, then a png.
        const std::regex pictureList("([0-9a-f]{32}):1:0:\\|;([0-9a-f]{32}):1:1:\\|;");
        ASSERT_TRUE(std::regex_match(row[28], names, pictureList)) << row[28];
        EXPECT_EQ(ReadFileBytes(pictureFolder() + "/" + names[1].str() + ".tbi"),
                  simulator::PictureBytes("main-" + id + "-1.jpg"));
        EXPECT_EQ(ReadFileBytes(pictureFolder() + "/" + names[2].str() + ".tbi"),
                  simulator::PictureBytes("main-" + id + "-2.png"));

        // Description pictures: stored under the product's folder and linked as local files;
        // the Chinese address was fetched percent-encoded, the name comes from the raw address.
        const std::string description = row[20];
        // Description pictures go to a subfolder named from the cleaned subject, not from the
        // list's title.
        const std::string folder = pictureFolder() + "/" + PictureFolderName(CleanedSubject(id));
        // Each entry has three parts. The first is the address as written in the description
        // (host:port without a scheme), hashed for the local name. The second is the simulator's
        // picture name, and the third is the extension kept on the stored file.
        struct Picture {
            std::string address, name, extension;
        } pictures[] = {
            {server_.hostPort() + "/pic/desc-" + id + ".jpg", "desc-" + id + ".jpg", "jpg"},
            {server_.hostPort() + "/pic/图片-"_gbk + id + ".png", "图片-"_gbk + id + ".png", "png"},
            {server_.hostPort() + "/pic/bg-" + id + ".gif", "bg-" + id + ".gif", "gif"},
        };
        for (const Picture& picture : pictures) {
            // The local file name is `text::Md5Hex16` of the raw, un-encoded address plus the
            // original extension. So the GBK address names the file, even though it was fetched
            // percent-encoded.
            const std::string local =
                folder + "/" + text::Md5Hex16(picture.address) + "." + picture.extension;
            // Paths are GBK texts in the package; the file system holds their UTF-8 form.
            EXPECT_EQ(ReadFileBytes(text::GbkToUtf8(local)), simulator::PictureBytes(picture.name))
                << local;
            EXPECT_NE(description.find("\"file://" + local + "\""), std::string::npos)
                << description;
        }
        EXPECT_EQ(description.find("<a "), std::string::npos); // hyperlinks removed
        EXPECT_EQ(description.find("</a>"), std::string::npos);
        // No line feed may remain anywhere in the description.
        EXPECT_EQ(description.find('\n'), std::string::npos);
    }
    // Three rows and a three-member set equal to kGoodIds: each good offer appears exactly once.
    EXPECT_EQ(ids, std::set<std::string>(kGoodIds.begin(), kGoodIds.end()));

    // Only the failing offer is left for another run; the empty-ID row is not carried over.
    const auto remaining = collect::ParseListFile(ReadFileBytes(remaining_));
    ASSERT_EQ(remaining.size(), 1u);
    EXPECT_EQ(remaining[0].offerId, kFailingId);
}

TEST_F(PackageCliTest, AlibabaAssistantPackageIsUtf16WithItsHeader) {
    writeOptions(4, server_.url(""));
    writeList();
    const auto result = run(packageDir_ + "/goods.csv");
    ASSERT_EQ(result.exitCode, 0) << result.err << result.out;

    const std::string file = ReadFileBytes(packageDir_ + "/goods.csv");
    // The file needs at least the 2-byte byte-order mark and the 2-byte terminator.
    ASSERT_GE(file.size(), 4u);
    // FF FE is the UTF-16 little-endian byte-order mark. The file must also end with one 16-bit
    // zero.
    EXPECT_EQ(file.substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(file.substr(file.size() - 2), std::string("\0\0", 2));
    std::u16string utf16;
    // Decodes the code units between the mark and the terminator, low byte first. For example,
    // bytes 6F 00 give U+006F, 'o'.
    for (std::size_t i = 2; i + 1 < file.size() - 2; i += 2)
        utf16 += static_cast<char16_t>(static_cast<unsigned char>(file[i]) |
                                       static_cast<unsigned char>(file[i + 1]) << 8);
    // Converted to GBK so the text compares directly with the GBK literals.
    const std::string text = text::Utf16ToGbk(utf16);
    const std::string header = "appname:alizhuli;version:6.2.9.11627;loginid:vqz\n";
    ASSERT_EQ(text.substr(0, header.size()), header);
    // The header has three lines. The position is found by searching for the end of the offerId
    // line, then one line-feed further; headerEnd points just past the third line feed.
    const std::size_t headerEnd = text.find('\n', text.find('\n', header.size()) + 1) + 1;
    EXPECT_EQ(text.substr(header.size(), 8), "offerId\t");
    EXPECT_EQ(text.substr(header.size(), headerEnd - header.size()).find('\r'),
              std::string::npos); // header lines end with LF alone

    // Tab-separated rows follow the header, one per good offer.
    const auto rows = testing_support::SplitPackageRows(text.substr(headerEnd), '\t');
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 25u);
        EXPECT_EQ(row[0], "0");
        EXPECT_EQ(row[2], "1031910");
        // The same price tiers appear in column 16 and, under key "4341", inside the JSON of
        // column 9.
        EXPECT_EQ(row[16], "1,,12.50;100,,11.00;");
        EXPECT_EQ(row[13], "0.35");
        EXPECT_EQ(row[18], "1");
        std::smatch names;
        ASSERT_TRUE(std::regex_match(row[3], names,
                                     std::regex("([0-9a-f]{32}):1:0:\\|;([0-9a-f]{32}):1:1:\\|;")));
        // Type 4 main pictures are stored with the `.ali` extension, where type 5 uses `.tbi`.
        EXPECT_TRUE(std::filesystem::exists(pictureFolder() + "/" + names[1].str() + ".ali"));
        EXPECT_NE(row[9].find("\"4341\":\"1,,12.50;100,,11.00;\""), std::string::npos) << row[9];
    }
    // The type 4 rows of a file that parses line by line end in CR LF.
    EXPECT_NE(text.find("0\r\n", headerEnd), std::string::npos);
}

TEST_F(PackageCliTest, ListingRulesComeFromTheOptionsFile) {
    writeOptions(5, server_.url(""));
    // Appends a [RULES] section with doubled prices rounded to a .9 ending, a title prefix, and a
    // non-numeric title_limit that the CLI must replace by its default. It also turns on skipping
    // of repeated list entries.
    testing_support::WriteFileBytes(ini_, ReadFileBytes(ini_) +
                                              "[RULES]\r\nprice_factor=2\r\nprice_round=9\r\n"
                                              "title_prefix=【店】\r\ntitle_limit=abc\r\n"
                                              "skip_duplicates=真\r\n"_gbk);
    std::vector<collect::ProductListRow> rows;
    // The first good offer is listed twice. With skip_duplicates, the second entry is dropped, so
    // two products are packaged and the failing one is left over.
    for (const std::string& id : {kGoodIds[0], kGoodIds[1], kGoodIds[0], kFailingId})
        rows.push_back({"宝贝"_gbk + id, "9.90", "http://detail.1688.com/offer/" + id, id});
    WriteFileBytes(list_, collect::ListFileBytes(rows));

    const auto result = run(packageDir_ + "/goods.csv");
    ASSERT_EQ(result.exitCode, 0) << result.err << result.out;
    // Counts every occurrence in stdout. Each search resumes one byte after the previous hit, so
    // overlapping matches would count too.
    auto count = [&](const std::string& part) {
        int n = 0;
        for (std::size_t at = result.out.find(part); at != std::string::npos;
             at = result.out.find(part, at + 1))
            ++n;
        return n;
    };
    // The unusable limit is named once; the second line of the first product is left out.
    EXPECT_EQ(count("  价格与标题设置中有无法使用的值，已改用默认值：title_limit\r\n"), 1)
        << result.out;
    EXPECT_EQ(count("  列表中已有此宝贝，不重复添加：ID " + kGoodIds[0] + "  宝贝" + kGoodIds[0] +
                    "\r\n"),
              1);
    // One title-rule line is expected per packaged product.
    EXPECT_EQ(count("标题按规则修改"), 2);

    const auto csv =
        testing_support::SplitPackageRows(ReadFileBytes(packageDir_ + "/goods.csv"), ',');
    // The file has three header lines plus the two packaged products.
    ASSERT_EQ(csv.size(), 3u + 2u);
    for (std::size_t r = 3; r < csv.size(); ++r) {
        EXPECT_EQ(csv[r][0], "【店】"_gbk + CleanedSubject(csv[r][36]));
        // Worked: 19.90 × 2 = 39.80, which rounds up to 39.90.
        EXPECT_EQ(csv[r][7], "39.90"); // 19.90 × 2, up to the next .90
    }
    EXPECT_EQ(collect::ParseListFile(ReadFileBytes(remaining_)).size(), 1u);
}

// The width and height in a JPEG's frame header, or 0 × 0.
std::pair<int, int> JpegSize(const std::string& jpeg) {
    // Looks for the first frame-header marker: 0xFF followed by 0xC0–0xCF, skipping 0xC4. Height
    // is big-endian at i+5..6 and width at i+7..8; for example, bytes 03 20 at i+7..8 give width
    // 800. The start at 2 passes the opening marker, and `i + 9 < size` keeps i+8 in range.
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (static_cast<unsigned char>(jpeg[i]) == 0xFF &&
            (static_cast<unsigned char>(jpeg[i + 1]) & 0xF0) == 0xC0 &&
            static_cast<unsigned char>(jpeg[i + 1]) != 0xC4)
            return {(static_cast<unsigned char>(jpeg[i + 7]) << 8) |
                        static_cast<unsigned char>(jpeg[i + 8]),
                    (static_cast<unsigned char>(jpeg[i + 5]) << 8) |
                        static_cast<unsigned char>(jpeg[i + 6])};
    return {0, 0};
}

TEST_F(PackageCliTest, PicturesAndWordsReadyForTheShopFromTheOptionsFile) {
    writeOptions(5, server_.url(""));
    // Main pictures are squared to 800, small description pictures are dropped under the limit of
    // 50, repeated pictures are dropped, and forbidden words are removed.
    WriteFileBytes(ini_, ReadFileBytes(ini_) +
                             "[PICTURES]\r\nmain_size=800\r\nsmall_limit=50\r\n"
                             "drop_duplicates=真\r\n[RULES]\r\nforbidden_words=真\r\n"_gbk);
    const std::string id = "670000000001";
    WriteFileBytes(list_, collect::ListFileBytes(
                              {{"宝贝"_gbk, "9.90", "http://detail.1688.com/offer/" + id, id}}));
    const auto result = run(packageDir_ + "/goods.csv");
    ASSERT_EQ(result.exitCode, 0) << result.err << result.out;

    // The title loses its forbidden words; the log names those of title and description.
    EXPECT_NE(result.out.find("个宝贝   含有广告禁用词：标题【最、顶级、全国第一】 "
                              "描述【国家级、遥遥领先】\r\n"),
              std::string::npos)
        << result.out;
    // Five description pictures are expected to be dropped as small or repeated.
    EXPECT_NE(result.out.find(" 个宝贝 描述图片 已去除小图或重复图片 5 张\r\n"), std::string::npos);
    const auto rows =
        testing_support::SplitPackageRows(ReadFileBytes(packageDir_ + "/goods.csv"), ',');
    ASSERT_EQ(rows.size(), 3u + 1u);
    const auto& row = rows[3];
    // The expected title after the forbidden words are removed, with the spacing the CLI leaves.
    const std::string title = "模拟宝贝 "_gbk + id + " 新款 保温杯  不锈钢水壶"_gbk;
    EXPECT_EQ(row[0], title);

    // Six main pictures under their listed names: five squared, the square one as it came.
    std::smatch names;
    const std::string pictureList = row[28];
    // Every entry in column 28 is matched in order, and the file named by its first capture is
    // read.
    const std::regex entry("([0-9a-f]{32}):1:([0-9]):\\|;");
    std::vector<std::string> files;
    for (auto it = std::sregex_iterator(pictureList.begin(), pictureList.end(), entry);
         it != std::sregex_iterator(); ++it)
        files.push_back(ReadFileBytes(pictureFolder() + "/" + (*it)[1].str() + ".tbi"));
    ASSERT_EQ(files.size(), 6u) << pictureList;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // The third main picture is expected byte for byte as served. Every other one must be an
        // 800 × 800 JPEG under 3 MiB.
        if (i == 2) {
            EXPECT_EQ(files[i], simulator::PictureBytes("main-" + id + "-2.jpg"));
            continue;
        }
        EXPECT_EQ(JpegSize(files[i]), std::make_pair(800, 800)) << i;
        EXPECT_LT(files[i].size(), 3u * 1024 * 1024);
    }

    // Spacers, the icon, the thin line and the repeats were never written.
    const std::string folder = text::GbkToUtf8(pictureFolder() + "/" + PictureFolderName(title));
    std::size_t written = 0;
    for ([[maybe_unused]] const auto& file : std::filesystem::directory_iterator(folder))
        ++written;
    EXPECT_EQ(written, 6u); // desc, 图片, bg, tb, same-a and detail
}

TEST_F(PackageCliTest, FailuresGiveTheirExitCodes) {
    writeList();
    // No preset service: no credentials.
    writeOptions(5, "http://127.0.0.1:1");
    auto result = run(packageDir_ + "/goods.csv");
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_NE(result.err.find("预定信息 加载失败，请重新启动--"), std::string::npos);

    writeOptions(5, server_.url(""));
    // A file name made of the extension alone is refused with exit code 2.
    result = run(packageDir_ + "/.csv");
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("请检查文件名是否正确！"), std::string::npos);

    // A package path in a folder that does not exist is refused at once, before any request:
    // nothing is fetched that could not be written.
    const std::size_t requestsBefore = marketplace_->gatewayRequests().size();
    result = run(packageDir_ + "/missing/goods.csv");
    EXPECT_EQ(result.exitCode, 4) << result.err;
    EXPECT_NE(result.err.find("保存数据包的文件夹不存在：" + packageDir_ +
                              "/missing/，请先建立该文件夹或重新选择保存路径！"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(marketplace_->gatewayRequests().size(), requestsBefore);

    // A folder where the package file should go: everything is fetched, the write fails and
    // the products stay for another run.
    std::filesystem::create_directories(packageDir_ + "/taken.csv");
    result = run(packageDir_ + "/taken.csv");
    EXPECT_EQ(result.exitCode, 4) << result.err;
    EXPECT_NE(result.out.find(" 文件写失败！"), std::string::npos);
    // All four products stay in the remaining list: the three fetched ones and the failing one.
    EXPECT_EQ(collect::ParseListFile(ReadFileBytes(remaining_)).size(), 4u);
}

} // namespace
