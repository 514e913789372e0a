/*
 * Checks that FingerprintOf turns the run settings and the product id list into a fingerprint that
 * survives FingerprintText and ParseFingerprint unchanged, and that ChangedParts names exactly the
 * groups that differ. Each case copies the default settings and list, makes one change, and
 * compares the names it gets with the expected label. Different changes within one group give that
 * group's single label, and changes in two groups give both labels, in the order shown. An empty
 * fingerprint set against a real one still reports a change.
 */
#include "package/RunFingerprint.h"

#include "text/Gbk.h"

#include <gtest/gtest.h>

#include <functional>

namespace package {
namespace {

using namespace text::literals;

// Each part of what shapes a row, changed alone, is named alone; the text form reads back.
TEST(RunFingerprint, EveryChangeOfWhatShapesARowIsNamed) {
    const RunSettingsValues base;
    const std::vector<std::string> ids = {"1", "2"};
    const RunFingerprint before = FingerprintOf(base, ids);
    EXPECT_EQ(ParseFingerprint(FingerprintText(before)).size(), before.size());
    EXPECT_EQ(ChangedParts(ParseFingerprint(FingerprintText(before)), before), "");

    struct Case {
        std::function<void(RunSettingsValues&, std::vector<std::string>&)> change;
        std::string named; // UTF-8
    };
    const std::vector<Case> cases = {
        {[](RunSettingsValues& v, auto&) { v.packageType = 4; }, "数据包类型"},
        {[](RunSettingsValues& v, auto&) { v.rules.price.factor = "1.5"; }, "价格规则"},
        {[](RunSettingsValues& v, auto&) { v.rules.price.amount = "2"; }, "价格规则"},
        {[](RunSettingsValues& v, auto&) { v.rules.title.prefix = "A"; }, "标题规则和词表"},
        {[](RunSettingsValues& v, auto&) {
             // Adding a word with an empty second field still counts as a change to the title
             // rules.
             v.rules.title.words.push_back({"a", ""});
         },
         "标题规则和词表"},
        {[](RunSettingsValues& v, auto&) { v.pictures.download = true; }, "图片与描述设置"},
        {[](RunSettingsValues& v, auto&) { v.hyperlinkReplacement = "x"; }, "图片与描述设置"},
        {[](RunSettingsValues& v, auto&) { v.pictures.taobaoOnly = true; }, "只下载淘宝空间图片"},
        {[](RunSettingsValues& v, auto&) { v.productSource = "product_api"; }, "商品来源"},
        {[](RunSettingsValues&, auto& list) { list.push_back("3"); }, "宝贝列表"},
        {[](RunSettingsValues& v, auto&) {
             // Two groups change here, so the expected text joins both labels with the list
             // separator.
             v.packageType = 4;
             v.rules.price.factor = "2";
         },
         "数据包类型、价格规则"},
    };
    for (const Case& c : cases) {
        RunSettingsValues values = base;
        std::vector<std::string> list = ids;
        c.change(values, list);
        // The expected names are written in UTF-8 and converted, because ChangedParts returns GBK
        // text.
        EXPECT_EQ(ChangedParts(before, FingerprintOf(values, list)), text::Utf8ToGbk(c.named))
            << c.named;
    }
    // A journal without a fingerprint cannot vouch for anything.
    EXPECT_NE(ChangedParts({}, before), "");
}

} // namespace
} // namespace package
