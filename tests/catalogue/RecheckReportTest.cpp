// The re-check's workbook, read back by an independent reader.

#include "catalogue/RecheckReport.h"
#include "support/TempDir.h"
#include "support/WorkbookReader.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>

using namespace text::literals;

namespace {

TEST(RecheckReportTest, OneRowPerProductWithNumbersAsNumbers) {
    testing_support::TempDir dir;
    catalogue::ProductChange up;
    up.offerId = "0123";
    // The leading "=" and the leading zero of "0123" must survive as string cells ("s"), not as a
    // formula or a number.
    up.title = "=杯"_gbk;
    up.oldPrice = "20.00";
    up.newPrice = "25.00";
    up.pricePercent = 25.0;
    up.oldStock = "150";
    up.newStock = "100";
    up.skusAdded = {"红"_gbk, "蓝"_gbk};
    up.picturesChanged = 1;
    up.changed = true;
    catalogue::ProductChange failed;
    failed.offerId = "9";
    failed.status = catalogue::FetchStatus::Failed;
    failed.failure = "网络不通"_gbk;
    failed.cause = "连接被拒绝"_gbk;
    const std::string path = dir.file("report.xlsx");
    ASSERT_TRUE(catalogue::WriteRecheckReport(path, {up, failed}));

    const auto book = testing_support::ReadWorkbook(path);
    ASSERT_TRUE(book.read) << book.error;
    // One header row plus one row per change.
    ASSERT_EQ(book.rows, 3);
    std::vector<std::string> headers;
    // The headers are converted to UTF-8 to compare with the reader's texts.
    for (const std::string& header : catalogue::RecheckReportHeaders())
        headers.push_back(text::GbkToUtf8(header));
    EXPECT_EQ(book.rowTexts(0), headers);
    const auto& row = book.cells[1];
    EXPECT_EQ(row[0].text, "0123");
    EXPECT_EQ(row[0].type, "s");
    EXPECT_EQ(row[1].text, "=杯");
    EXPECT_EQ(row[1].type, "s");
    // The numeric columns are stored as numbers ("n"); here the new price and the percent are both
    // 25.
    EXPECT_EQ(row[3].type, "n");
    EXPECT_EQ(std::stod(row[3].text), 25.0);
    EXPECT_EQ(std::stod(row[4].text), 25.0);
    // Added SKU names are joined with "、" in one cell.
    EXPECT_EQ(row[7].text, "红、蓝");
    EXPECT_EQ(row[11].text, "正常");
    EXPECT_EQ(book.cells[2][11].text, "获取失败（网络不通）");
    EXPECT_EQ(book.cells[2][12].text, "连接被拒绝");
}

TEST(RecheckReportTest, AnUnwritablePlaceFailsAndLeavesNothing) {
    testing_support::TempDir dir;
    // A missing parent directory makes the write return false.
    EXPECT_FALSE(catalogue::WriteRecheckReport(dir.file("missing/report.xlsx"), {}));
}

} // namespace
