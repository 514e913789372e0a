// What the catalogue keeps of a product the run finished: a product without a row is recorded
// as failed, with the run's own cause of its failure.

#include "package/FetchFacts.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>

#include <optional>

using namespace text::literals;
using catalogue::CatalogueEntry;
using catalogue::FetchStatus;
using package::FailureCause;
using package::ProductFailure;

namespace {

TEST(FetchFactsTest, AProductWithoutARowCarriesTheCauseOfItsFailure) {
    // One product as answered and as failed by the run, with the status, failure name and cause
    // the catalogue must end up with.
    struct Case {
        const char* name;
        FetchStatus answered; // what the answer said
        std::string answerCause;
        std::optional<ProductFailure> failure; // why the run made no row; none: it made one
        FetchStatus recorded;
        std::string failureName;
        std::string cause;
    };
    // The failure's detail replaces the answer's cause; an empty detail keeps the answer's words;
    // a good answer without pictures written still turns Failed; a Missing answer stays Missing
    // with no failure name and its own cause, whatever the detail.
    const Case cases[] = {
        {"a row", FetchStatus::Listed, "", std::nullopt, FetchStatus::Listed, "", ""},
        {"no answer", FetchStatus::Failed, "没有应答（超时或网络错误）"_gbk,
         ProductFailure{FailureCause::NetworkDown, "连接被拒绝"_gbk}, FetchStatus::Failed,
         "网络不通"_gbk, "连接被拒绝"_gbk},
        {"pictures not written after a good answer", FetchStatus::Listed, "",
         ProductFailure{FailureCause::PictureNotWritten, "磁盘已满"_gbk}, FetchStatus::Failed,
         "图片写入失败"_gbk, "磁盘已满"_gbk},
        {"an error answer keeps its words without a detail", FetchStatus::Failed,
         "gw.QosAppFrequencyLimit 调用太频繁"_gbk, ProductFailure{FailureCause::GatewayRefused, ""},
         FetchStatus::Failed, "接口报错"_gbk, "gw.QosAppFrequencyLimit 调用太频繁"_gbk},
        {"no such offer stays missing", FetchStatus::Missing, "500_002 Offer not found",
         ProductFailure{FailureCause::GatewayRefused, "500_002"}, FetchStatus::Missing, "",
         "500_002 Offer not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogueEntry facts;
        facts.offerId = "1";
        facts.status = c.answered;
        facts.cause = c.answerCause;
        package::OfferRecord record;
        record.subject = "杯"_gbk;
        // A null failure pointer stands for a product that got its row; the remaining arguments
        // are the folder, picture suffix and package file the row refers to.
        const catalogue::FetchedProduct product = package::FinishedProduct(
            facts, record, c.failure ? &*c.failure : nullptr, "/tmp/goods", ".tbi", "goods.csv");
        EXPECT_EQ(product.entry.status, c.recorded);
        EXPECT_EQ(product.entry.failure, c.failureName);
        EXPECT_EQ(product.entry.cause, c.cause);
        // With a failure name the status text names it inside the failed wording; without one it
        // must equal the plain text of the recorded status.
        EXPECT_EQ(catalogue::StatusText(product.entry.status, product.entry.failure),
                  c.failureName.empty() ? catalogue::StatusText(c.recorded)
                                        : "获取失败（"_gbk + c.failureName + "）"_gbk);
    }
}

} // namespace
