// End-to-end: tallowmere-cli collect against the marketplace simulator on loopback, for a shop,
// every category address form, single products and bad input. The log lines on standard output
// and the list file are checked.

#include "simulator/MarketPages.h"
#include "support/CrawlLogLines.h"
#include "support/LoopbackServer.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

using namespace text::literals;
using testing_support::ReadFileBytes;
using testing_support::RunProcess;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

// tallowmere-cli of the same build.
std::string CliPath() {
    // Supplied by the build as a macro.
    return TALLOWMERE_CLI;
}

// The messages of the log lines on standard output, without their time text.
std::vector<std::string> Messages(const std::string& out) {
    // A line starts with a date, optionally followed by hour, minute and second. Each part is
    // nested, so seconds only follow minutes.
    static const std::regex time(
        "^\\d{4}年\\d{1,2}月\\d{1,2}日(\\d{1,2}时(\\d{1,2}分(\\d{1,2}秒)?)?)?");
    std::vector<std::string> messages;
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t end = out.find("\r\n", start);
        // A line ends after its CR LF; a last piece without one runs to the end of the output.
        end = end == std::string::npos ? out.size() : end + 2;
        const std::string line = out.substr(start, end - start);
        std::smatch match;
        // A line without the time fails the test, and with a zero-length match the whole line is
        // kept as the message.
        EXPECT_TRUE(std::regex_search(line, match, time)) << line;
        messages.push_back(line.substr(match.length()));
        start = end;
    }
    return messages;
}

// The list file's lines, as UTF-8, without their CR LF.
std::vector<std::string> ListLines(const std::string& path) {
    // The whole file is converted before splitting, so lines are compared as UTF-8.
    const std::string text = text::GbkToUtf8(ReadFileBytes(path));
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        // Every list line must end in CR LF; a trailing piece without it is a failure.
        if (end == std::string::npos) {
            ADD_FAILURE() << "line without CR LF: " << text.substr(start);
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// A list row is name||id||price||address, with the name taken from the simulator.
std::string ListLine(const std::string& id, const std::string& price, const std::string& address) {
    return text::GbkToUtf8(simulator::ProductName(id)) + "||" + id + "||" + price + "||" + address;
}

class CollectCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        simulator::RegisterMarketPages(market_.server());
        market_.start();
        options_ = dir_.file("options.ini");
        // The item host set here is the one that appears in the offerlist_104 case's first
        // address.
        WriteFileBytes(options_, "[SERVER]\r\ntaobao_item_host=items.tmall.test\r\n");
        list_ = dir_.file("list.txt");
    }

    testing_support::ProcessResult collect(const std::string& mode, const std::string& address) {
        return RunProcess(CliPath(),
                          {"collect", "--mode", mode, "--address", address, "--list", list_,
                           "--options", options_},
                          30);
    }

    std::string url(const std::string& path) const { return market_.url(path); }

    TempDir dir_;
    testing_support::LoopbackServer market_;
    std::string options_;
    std::string list_;
};

TEST_F(CollectCliTest, ShopIsCrawledPageByPageIntoTheListFile) {
    // As typed, and as browsers show shop addresses today: https://, without the final "/".
    const std::string port = std::to_string(market_.port());
    // The same shop is collected through three address forms, removing the list first so each run
    // starts empty.
    for (const std::string& address :
         {url("/"), "https://127.0.0.1:" + port, "http://127.0.0.1:" + port}) {
        std::filesystem::remove(list_);
        const auto result = collect("shop", address);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        // 45 products over three pages, with running row counts 20, 40 and 45.
        EXPECT_EQ(Messages(result.out), testing_support::CrawlLogLines("45", 3, {20, 40, 45}))
            << address;
        EXPECT_EQ(ListLines(list_).size(), 45u) << address;
    }
    const std::vector<std::string> lines = ListLines(list_);
    ASSERT_EQ(lines.size(), 45u);
    EXPECT_EQ(lines[0], ListLine("52000001", text::GbkToUtf8(simulator::ProductPrice("52000001")),
                                 url("/offer/52000001.html")));
    EXPECT_EQ(lines[44], ListLine("52000045", text::GbkToUtf8(simulator::ProductPrice("52000045")),
                                  url("/offer/52000045.html")));
}

TEST_F(CollectCliTest, EveryCategoryAddressForm) {
    struct Case {
        std::string path;
        std::string count;
        std::vector<std::size_t> rowsAfterPage;
        std::string firstId;
        std::string firstAddress; // empty: the offer page on the simulator
    };
    // Each case gives its path, the product count shown, the running row count after each page,
    // and the first row's id and address.
    const std::vector<Case> cases = {
        {"/search.htm?&scid=101&viewType=grid", "25", {10, 20, 25}, "61010001", ""},
        {"/search.htm?&catId=102&orderType=_hotsell", "16", {10, 16}, "61020001", ""},
        {"/page/category-103.htm", "12", {8, 12}, "61030001", ""},
        {"/page/offerlist_104.htm",
         "10",
         {8},
         "61040001",
         "http://items.tmall.test/item.htm?id=61040001"},
        {"/search/keywords=107", "8", {8}, "61070001", ""},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(list_);
        const auto result = collect("list", url(c.path));
        EXPECT_EQ(result.exitCode, 0) << c.path << result.err;
        // One page per running count, so the last count must equal the number of list lines.
        const int pages = static_cast<int>(c.rowsAfterPage.size());
        EXPECT_EQ(Messages(result.out),
                  testing_support::CrawlLogLines(c.count, pages, c.rowsAfterPage))
            << c.path;
        const std::vector<std::string> lines = ListLines(list_);
        ASSERT_EQ(lines.size(), c.rowsAfterPage.back()) << c.path;
        const std::string address =
            c.firstAddress.empty() ? url("/offer/" + c.firstId + ".html") : c.firstAddress;
        EXPECT_EQ(lines[0],
                  ListLine(c.firstId, text::GbkToUtf8(simulator::ProductPrice(c.firstId)), address))
            << c.path;
    }
}

TEST_F(CollectCliTest, ListingPageOfFiveMegabytes) {
    const auto result = collect("list", url("/page/offerlist_106.htm"));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // A single listing page of five megabytes still gives all 60 products.
    EXPECT_EQ(Messages(result.out), testing_support::CrawlLogLines("60", 1, {60}));
    const std::vector<std::string> lines = ListLines(list_);
    ASSERT_EQ(lines.size(), 60u);
    EXPECT_EQ(lines[59], ListLine("61060060", text::GbkToUtf8(simulator::ProductPrice("61060060")),
                                  url("/offer/61060060.html")));
}

TEST_F(CollectCliTest, ListingDetailsReachTheListFile) {
    // 101: recommended products after the pager are not listed.
    collect("list", url("/search.htm?&scid=101&x"));
    for (const std::string& line : ListLines(list_))
        EXPECT_EQ(line.find("||9101"), std::string::npos) << line;

    // 103: every 4th product shows no price; prices are paired by position, so the rows after
    // the first missing price take the next price shown and the last rows of a page have none.
    std::filesystem::remove(list_);
    collect("list", url("/page/category-103.htm"));
    std::vector<std::string> lines = ListLines(list_);
    ASSERT_EQ(lines.size(), 12u);
    // Page one has ids 1–8 with prices shown for 1, 2, 3, 5, 6 and 7. Row 4 takes 5's price, row 6
    // takes 7's, and rows 7 and 8 get none.
    EXPECT_EQ(lines[3], ListLine("61030004", text::GbkToUtf8(simulator::ProductPrice("61030005")),
                                 url("/offer/61030004.html")));
    EXPECT_EQ(lines[6], ListLine("61030007", "", url("/offer/61030007.html")));
    EXPECT_EQ(lines[7], ListLine("61030008", "", url("/offer/61030008.html")));

    // 104: Tmall rows whose item address ends with the id give no row.
    std::filesystem::remove(list_);
    collect("list", url("/page/offerlist_104.htm"));
    lines = ListLines(list_);
    // Of the 10 products of 104, ids 61040005 and 61040010 give no row, leaving 8.
    ASSERT_EQ(lines.size(), 8u);
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("61040005"), std::string::npos);
        EXPECT_EQ(line.find("61040010"), std::string::npos);
    }
}

TEST_F(CollectCliTest, CategoryWithoutProductsOrBehindTheLockPage) {
    auto result = collect("list", url("/page/offerlist_105.htm"));
    EXPECT_EQ(result.exitCode, 0);
    // An empty category logs its count and a not-found line, and no list file is written.
    EXPECT_EQ(Messages(result.out),
              (std::vector<std::string>{"  共搜索到：0 个商品\r\n", "  该分类未识别到宝贝！\r\n"}));
    EXPECT_FALSE(std::filesystem::exists(list_)) << "an empty list is not exported";

    // Without a browser the lock page comes through the direct fetch as a page without products.
    result = collect("list", url("/page/offerlist_lock.htm"));
    EXPECT_EQ(Messages(result.out), testing_support::CrawlLogLines("", 1, {0}));
    EXPECT_FALSE(std::filesystem::exists(list_));
}

TEST_F(CollectCliTest, SingleProductsAreAddedToTheExistingList) {
    // The existing list: a good line, a line with "||" inside a field (not read as a row), a
    // note, a row without address and a last line without line end. Every byte of it stays.
    const std::string old = text::Utf8ToGbk("旧宝贝||1||2.00||http://a/offer/1.html\r\n"
                                            "a||b||1||||x\r\n"
                                            "备注：这些是旧的\r\n"
                                            "无地址||2||3.00||\r\n"
                                            "末行||3||||http://a/offer/3.html");
    WriteFileBytes(list_, old);
    // Three single products are appended one per run, and a successful run prints nothing.
    for (const std::string id : {"61010003", "61010004", "61010005"}) {
        const auto result = collect("single", url("/offer/" + id + ".html"));
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out, "") << "nothing is logged on success";
    }
    const auto failed = collect("single", url("/offer/none.html"));
    // An unknown product gives the refusal followed by the accepted address form.
    EXPECT_EQ(
        Messages(failed.out),
        (std::vector<std::string>{
            "  地址输入不正确，未识别到宝贝！\r\n",
            "  可识别的宝贝地址：http://detail.1688.com/offer/数字.html（https:// 也可以）\r\n"}));
    const std::string added = ListLine("61010003", "", url("/offer/61010003.html")) + "\r\n" +
                              ListLine("61010004", "", url("/offer/61010004.html")) + "\r\n" +
                              ListLine("61010005", "", url("/offer/61010005.html")) + "\r\n";
    // The old bytes stay as they were. A CR LF closes their unterminated last line, then the three
    // new rows follow, each with an empty price.
    EXPECT_EQ(ReadFileBytes(list_), old + "\r\n" + text::Utf8ToGbk(added));
}

TEST_F(CollectCliTest, AProductAlreadyInTheListIsToldOfOrSkipped) {
    const std::string address = url("/offer/61010003.html");
    EXPECT_EQ(collect("single", address).out, "");
    const std::string name = text::GbkToUtf8(simulator::ProductName("61010003"));
    EXPECT_EQ(
        Messages(collect("single", address).out),
        std::vector<std::string>{"  列表中已有此宝贝，再次添加：ID 61010003  " + name + "\r\n"});
    // Without skip_duplicates, the repeated product is announced and added again, giving 2 lines.
    EXPECT_EQ(ListLines(list_).size(), 2u);

    // With skip_duplicates set, the repeat is announced as skipped and the file stays byte for
    // byte the same.
    WriteFileBytes(options_, "[SERVER]\r\ntaobao_item_host=items.tmall.test\r\n"
                             "[RULES]\r\nskip_duplicates=真\r\n"_gbk);
    const std::string before = ReadFileBytes(list_);
    EXPECT_EQ(
        Messages(collect("single", address).out),
        std::vector<std::string>{"  列表中已有此宝贝，不重复添加：ID 61010003  " + name + "\r\n"});
    EXPECT_EQ(ReadFileBytes(list_), before);
}

TEST_F(CollectCliTest, NothingCollectedLeavesTheFileUntouched) {
    const std::string old = text::Utf8ToGbk("备注：没有宝贝的列表\r\n无地址||2||3.00||");
    WriteFileBytes(list_, old);
    // A failed single product and an empty category both leave the existing file exactly as it
    // was.
    collect("single", url("/offer/none.html"));
    collect("list", url("/page/offerlist_105.htm"));
    EXPECT_EQ(ReadFileBytes(list_), old);
}

TEST_F(CollectCliTest, CrawledRowsFollowTheNotesOfTheFile) {
    const std::string notes = text::Utf8ToGbk("备注：店铺\r\n旧||1||2||http://a/offer/1.html\r\n");
    WriteFileBytes(list_, notes);
    const auto result = collect("list", url("/search/keywords=107"));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The row counts of the log include the row the file already held.
    EXPECT_EQ(Messages(result.out), testing_support::CrawlLogLines("8", 1, {9}));
    const std::string file = ReadFileBytes(list_);
    ASSERT_EQ(file.substr(0, notes.size()), notes);
    const std::vector<std::string> lines = ListLines(list_);
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[2], ListLine("61070001", text::GbkToUtf8(simulator::ProductPrice("61070001")),
                                 url("/offer/61070001.html")));
}

TEST_F(CollectCliTest, AddressesThatAreNotRecognised) {
    // A refused address is followed by the forms that are understood.
    const std::string kWrongShop = "  店铺地址输入不正确，未识别到宝贝！\r\n";
    const std::string kShopForms = "  可识别的店铺地址：http://店铺名.1688.com/ 或 "
                                   "https://店铺名.1688.com（末尾的“/”可有可无）\r\n";
    const std::string kWrongCategory = "  分类地址输入不正确，未识别到宝贝！\r\n";
    const std::string kCategoryForms =
        "  可识别的分类地址：店铺中含 scid=、catId=、category-、offerlist_ 或 keywords= "
        "的列表页地址（http:// 或 https://）\r\n";
    const std::string port = std::to_string(market_.port());
    struct Case {
        std::string mode;
        std::string address;
        std::vector<std::string> messages;
    };
    // Blank addresses, including a full-width space, give no message. The other addresses are
    // refused with the form lines of their mode, and no list file is written.
    const std::vector<Case> cases = {
        {"shop", "   ", {}},
        {"list", "　 ", {}},
        {"shop", "127.0.0.1:" + port + "/", {kWrongShop, kShopForms}},
        {"shop", "http://detail.1688.com/offer/1.html", {kWrongShop, kShopForms}},
        {"list", url("/search.htm?&catId=102"), {kWrongCategory, kCategoryForms}},
        {"list", url("/search.htm?a=1&scid=101"), {kWrongCategory, kCategoryForms}},
        // A kind 3 address the server refuses (two "?"): the first page comes back empty.
        {"list",
         url("/page/offerlist_101.htm?a=1?b"),
         {"  店铺地址输入不正确，未识别到宝贝！1\r\n"}},
    };
    for (const Case& c : cases) {
        const auto result = collect(c.mode, c.address);
        EXPECT_EQ(result.exitCode, 0) << c.address;
        EXPECT_EQ(Messages(result.out), c.messages) << c.address;
        EXPECT_FALSE(std::filesystem::exists(list_)) << c.address;
    }
}

TEST_F(CollectCliTest, ArgumentsAndListFileFaults) {
    // An unknown mode, a missing --list and a missing --address value each exit with 2.
    EXPECT_EQ(collect("category", url("/")).exitCode, 2);
    EXPECT_EQ(RunProcess(CliPath(), {"collect", "--mode", "shop", "--address", url("/")}).exitCode,
              2);
    EXPECT_EQ(RunProcess(CliPath(), {"collect", "--mode", "shop", "--address"}).exitCode, 2);

    // A list file that exists but cannot be read is left alone and nothing is collected.
    list_ = dir_.path().string();
    auto result = collect("shop", url("/"));
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("宝贝列表文件读取失败"), std::string::npos) << result.err;

    // A list file that cannot be written is reported.
    list_ = dir_.file("missing/list.txt");
    result = collect("shop", url("/"));
    EXPECT_EQ(result.exitCode, 4);
    EXPECT_NE(result.err.find("宝贝列表导出失败"), std::string::npos) << result.err;
}

} // namespace
