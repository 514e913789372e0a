// End-to-end: a package run records its products in the catalogue; the simulator's catalogue
// drifts; tallowmere-cli recheck names exactly the products the simulator changed, with the
// right old and new values.

#include "catalogue/Catalogue.h"
#include "collect/ListFile.h"
#include "simulator/Drift.h"
#include "simulator/Marketplace.h"
#include "support/LoopbackServer.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/WorkbookReader.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

using namespace text::literals;
using testing_support::ReadFileBytes;
using testing_support::RunProcess;
using testing_support::WriteFileBytes;

namespace {

// Seed for the simulator's drift. Which products change is read back from the drift log rather
// than fixed in the test.
constexpr unsigned long long kSeed = 27;
// The report holds one row per product plus a header row.
constexpr int kProducts = 80;

// The marketplace as it stands, with or without drift, on a server of its own.
struct Market {
    // A null drift serves the catalogue unchanged. The server is declared after the marketplace,
    // so it is destroyed first.
    explicit Market(std::shared_ptr<simulator::Drift> drift = nullptr) {
        simulator::MarketplaceOptions options;
        options.drift = std::move(drift);
        marketplace = std::make_unique<simulator::Marketplace>(options);
        marketplace->registerRoutes(server.server());
        server.start();
    }
    std::unique_ptr<simulator::Marketplace> marketplace;
    testing_support::LoopbackServer server; // stops before the marketplace its handlers read
};

class RecheckCliTest : public ::testing::Test {
protected:
    // Picture download is off and the package type is 5. The [CATALOGUE] path is the same file for
    // the package run and every recheck, which is how recheck finds earlier records.
    void writeOptions(const Market& market) {
        WriteFileBytes(ini_,
                       "[DL_PIC]\r\ndownload=假\r\n[SAVE]\r\ntype=5\r\n[SERVER]\r\npreset="_gbk +
                           market.server.url("") + "\r\ngateway=" + market.server.hostPort() +
                           "\r\n[CATALOGUE]\r\npath=" + catalogue_ + "\r\n");
    }
    void writeList(const std::vector<std::string>& ids) {
        std::vector<collect::ProductListRow> rows;
        for (const std::string& id : ids)
            rows.push_back({"宝贝"_gbk + id, "9.90", "http://detail.1688.com/offer/" + id, id});
        WriteFileBytes(list_, collect::ListFileBytes(rows));
    }
    // The package file is not examined; the run is needed for the catalogue records it writes.
    testing_support::ProcessResult package() {
        return RunProcess(TALLOWMERE_CLI, {"package", "--list", list_, "--out",
                                           dir_.file("first.csv"), "--options", ini_});
    }
    // Extra arguments follow the required list, report and options arguments.
    testing_support::ProcessResult recheck(std::vector<std::string> more = {}) {
        std::vector<std::string> args = {"recheck", "--list",    list_, "--report",
                                         report_,   "--options", ini_};
        args.insert(args.end(), more.begin(), more.end());
        return RunProcess(TALLOWMERE_CLI, args);
    }

    testing_support::TempDir dir_;
    const std::string ini_ = dir_.file("options.ini");
    const std::string list_ = dir_.file("list.txt");
    const std::string report_ = dir_.file("report.xlsx");
    const std::string catalogue_ = dir_.file("catalogue.sqlite");
};

// IDs step by 7 from 620000000000; for example, i = 2 gives 620000000014.
std::vector<std::string> Ids(int count) {
    std::vector<std::string> ids;
    for (int i = 0; i < count; ++i)
        ids.push_back(std::to_string(620000000000LL + i * 7));
    return ids;
}

TEST_F(RecheckCliTest, TheReportNamesExactlyWhatTheSimulatorChanged) {
    const std::vector<std::string> ids = Ids(kProducts);
    writeList(ids);
    {
        Market before;
        writeOptions(before);
        const auto first = package();
        ASSERT_EQ(first.exitCode, 0) << first.err << first.out;
    }
    {
        // The package run recorded all 80 products, and the first one has the price, source
        // operation and two 32-character picture digests.
        auto opening = catalogue::Catalogue::Open(catalogue_);
        ASSERT_TRUE(opening.catalogue);
        EXPECT_EQ(opening.catalogue->fetchCount(), kProducts);
        const auto row = opening.catalogue->last(ids[0]);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->price, "19.90");
        EXPECT_EQ(row->sourceOperation, "offer.get");
        ASSERT_EQ(row->pictures.size(), 2u);
        EXPECT_EQ(row->pictures[0].digest.size(), 32u);
    }

    const std::string driftLog = dir_.file("drift.txt");
    Market after(std::make_shared<simulator::Drift>(kSeed, driftLog));
    writeOptions(after);
    const std::string changedList = dir_.file("changed.txt");
    // The folder must exist before recheck writes the changed package into it.
    const std::string changedPackage = dir_.file("changed/again.csv");
    std::filesystem::create_directory(dir_.file("changed"));
    const auto result = recheck({"--changed", changedList, "--package", changedPackage});
    ASSERT_EQ(result.exitCode, 0) << result.err << result.out;

    // What the simulator says it changed.
    std::map<std::string, std::vector<std::string>> drifted;
    // Each drift line holds tab-separated fields: ID, kind of change, then kind-specific values,
    // such as old and new price for "price". A later line for the same ID replaces an earlier one.
    std::istringstream lines(ReadFileBytes(driftLog));
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, '\t');)
            fields.push_back(field);
        drifted[fields[0]] = fields;
    }
    // Requires the seed to produce more than five changes, so the check covers several kinds.
    ASSERT_GT(drifted.size(), 5u);

    const auto book = testing_support::ReadWorkbook(report_);
    ASSERT_TRUE(book.read) << book.error;
    ASSERT_EQ(book.rows, kProducts + 1);
    std::set<std::string> reported;
    std::set<std::string> toPackage;
    int gone = 0;
    for (int r = 1; r < book.rows; ++r) {
        const auto cells = book.rowTexts(static_cast<std::size_t>(r));
        const std::string& id = cells[0];
        const std::string& status = cells[11];
        // A row counts as changed when any of these holds: the status is not "正常"; columns 2/3 or
        // 5/6 differ; column 7 or 8 has text; or column 10 is not "0".
        const bool changed = status != "正常" || cells[2] != cells[3] || cells[5] != cells[6] ||
                             !cells[7].empty() || !cells[8].empty() || cells[10] != "0";
        if (!changed)
            continue;
        reported.insert(id);
        SCOPED_TRACE(id);
        ASSERT_TRUE(drifted.count(id));
        const std::vector<std::string>& d = drifted[id];
        if (d[1] == "price") {
            EXPECT_EQ(std::stod(cells[2]), std::stod(d[2]));
            EXPECT_EQ(std::stod(cells[3]), std::stod(d[3]));
            // Column 4 is the percentage change. For example, an old price of 19.90 and a new one
            // of 21.89 give (21.89 / 19.90 − 1) × 100 ≈ 10.00.
            EXPECT_NEAR(std::stod(cells[4]), (std::stod(d[3]) / std::stod(d[2]) - 1) * 100, 0.01);
            EXPECT_EQ(cells[9].empty(), false); // every SKU with a price moved with it
            toPackage.insert(id);
        } else if (d[1] == "sku-sold-out") {
            // A sold-out SKU takes 120 off column 6 relative to column 5. An added SKU, marked NEW
            // in column 7, adds 30.
            EXPECT_EQ(std::stoi(cells[6]), std::stoi(cells[5]) - 120);
            toPackage.insert(id);
        } else if (d[1] == "sku-added") {
            EXPECT_EQ(cells[7], "NEW");
            EXPECT_EQ(std::stoi(cells[6]), std::stoi(cells[5]) + 30);
            toPackage.insert(id);
        } else if (d[1] == "picture") {
            EXPECT_EQ(cells[10], "1");
            toPackage.insert(id);
        } else if (d[1] == "delisted") {
            EXPECT_EQ(status, "下架");
            ++gone;
        } else if (d[1] == "gone") {
            EXPECT_EQ(status, "无此商品");
            ++gone;
        }
    }
    std::set<std::string> expected;
    for (const auto& [id, fields] : drifted)
        expected.insert(id);
    // Every product in the drift log is reported, and no other product is.
    EXPECT_EQ(reported, expected);

    // The changed list holds the products to package again, and the package holds them.
    std::set<std::string> listed;
    for (const auto& row : collect::ParseListFile(ReadFileBytes(changedList)))
        listed.insert(row.offerId);
    // The changed list holds exactly the price, SKU and picture changes.
    EXPECT_EQ(listed, toPackage);
    EXPECT_TRUE(std::filesystem::exists(changedPackage));
    // The closing line must end stdout. Its counts come from the report walk above, and no fetch
    // failed.
    const std::string closing = "复查完成：共 " + std::to_string(kProducts) + " 个宝贝，有变化 " +
                                std::to_string(toPackage.size()) + " 个，下架或无此商品 " +
                                std::to_string(gone) + " 个，获取失败 0 个，新宝贝 0 个\n";
    ASSERT_GE(result.out.size(), closing.size());
    EXPECT_EQ(result.out.substr(result.out.size() - closing.size()), closing);
}

TEST_F(RecheckCliTest, ProductsNeverFetchedAreNewAndUnchanged) {
    writeList(Ids(3));
    Market market;
    writeOptions(market);
    const auto result = recheck();
    ASSERT_EQ(result.exitCode, 0) << result.err << result.out;
    EXPECT_NE(result.out.find("复查完成：共 3 个宝贝，有变化 0 个，下架或无此商品 0 个，获取失败 0 "
                              "个，新宝贝 3 个"),
              std::string::npos);
    const auto book = testing_support::ReadWorkbook(report_);
    ASSERT_TRUE(book.read) << book.error;
    // Row 1, column 12 notes that a product new to the catalogue has no earlier record to compare
    // with.
    EXPECT_EQ(book.cells[1][12].text, "新宝贝，无可比较的记录");
    // And they are now in the catalogue: a second recheck compares with them.
    const auto again = recheck();
    EXPECT_NE(again.out.find("有变化 0 个，下架或无此商品 0 个，获取失败 0 个，新宝贝 0 个"),
              std::string::npos)
        << again.out;
}

TEST_F(RecheckCliTest, BadInputFailsWithItsStatus) {
    Market market;
    writeOptions(market);
    // Without --report the command exits with code 2, as it does below when the list file is
    // missing.
    EXPECT_EQ(RunProcess(TALLOWMERE_CLI, {"recheck", "--list", list_}).exitCode, 2);
    EXPECT_EQ(recheck().exitCode, 2); // no list file
    writeList(Ids(1));
    // A report in a missing folder cannot be written, which gives exit code 4.
    const auto result =
        RunProcess(TALLOWMERE_CLI, {"recheck", "--list", list_, "--report",
                                    dir_.file("missing/r.xlsx"), "--options", ini_});
    EXPECT_EQ(result.exitCode, 4) << result.err;
    EXPECT_NE(result.err.find("cannot write the report"), std::string::npos);
}

} // namespace
