// The simulator's drift: the same seed changes the same products the same way, another seed
// others, and a drifted answer still carries every change it claims.

#include "simulator/Drift.h"
#include "simulator/Catalogue.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

using simulator::DriftKind;

// Builds a distinct numeric id text for each index.
std::string Id(int i) {
    return std::to_string(640000000000LL + i);
}

TEST(DriftTest, TheSameSeedDriftsTheSameProductsAnotherSeedOthers) {
    std::map<DriftKind, int> kinds;
    int differ = 0;
    for (int i = 0; i < 2000; ++i) {
        // DriftOf depends only on the seed and the id, so asking twice gives the same kind.
        const DriftKind kind = simulator::DriftOf(27, Id(i));
        EXPECT_EQ(kind, simulator::DriftOf(27, Id(i)));
        // Counts the products whose kind changes when the seed goes from 27 to 28.
        differ += kind != simulator::DriftOf(28, Id(i));
        ++kinds[kind];
    }
    EXPECT_GT(differ, 400);
    // Every kind of change is among them, and most products stay as they were.
    EXPECT_EQ(kinds.size(), 8u);
    EXPECT_GT(kinds[DriftKind::None], 1000);
}

TEST(DriftTest, EachDriftedAnswerCarriesTheChangeItsLineNames) {
    std::map<DriftKind, bool> seen;
    for (int i = 0; i < 400; ++i) {
        const std::string id = Id(i);
        const std::string answer = simulator::OfferAnswer(id, "127.0.0.1:1");
        std::string line;
        // DriftedAnswer returns the changed answer and fills line with a tab-separated record of
        // the change. For None the line stays empty.
        const std::string drifted = simulator::DriftedAnswer(27, id, answer, line);
        const DriftKind kind = simulator::DriftOf(27, id);
        seen[kind] = true;
        SCOPED_TRACE(line);
        switch (kind) {
        case DriftKind::None:
            EXPECT_EQ(drifted, answer);
            EXPECT_EQ(line, "");
            break;
        case DriftKind::PriceUp:
        case DriftKind::PriceDown: {
            // The new price is the last tab field. The record reads id, "price", old price, new
            // price, and every answer from OfferAnswer starts at 19.90.
            const std::string newPrice = line.substr(line.rfind('\t') + 1);
            EXPECT_NE(drifted.find("<retailPrice><amount>" + newPrice + "</amount>"),
                      std::string::npos);
            EXPECT_EQ(line.find(id + "\tprice\t19.90\t"), 0u);
            // The product's amount is no price: it stays.
            EXPECT_EQ(drifted.substr(drifted.find("<amount>"), 20),
                      answer.substr(answer.find("<amount>"), 20));
            break;
        }
        case DriftKind::SkuSoldOut:
            EXPECT_NE(drifted.find("<canBookCount>0</canBookCount>"), std::string::npos);
            break;
        case DriftKind::SkuAdded:
            EXPECT_NE(drifted.find("<specId>" + id + "-new</specId>"), std::string::npos);
            break;
        case DriftKind::Delisted:
            EXPECT_NE(drifted.find("<status>expired</status>"), std::string::npos);
            break;
        case DriftKind::Gone:
            EXPECT_NE(drifted.find("<msg>Offer not found</msg>"), std::string::npos);
            break;
        case DriftKind::Picture:
            // The picture change renames the first main picture by adding "-v" and the seed to its
            // name.
            EXPECT_EQ(drifted.find("main-" + id + "-1.jpg"), std::string::npos);
            EXPECT_NE(drifted.find("main-" + id + "-1-v27.jpg"), std::string::npos);
            break;
        }
    }
    // With seed 27, these 400 ids are enough to reach every kind.
    EXPECT_EQ(seen.size(), 8u);
}

TEST(DriftTest, TheFileNamesEachChangedProductOnce) {
    testing_support::TempDir dir;
    const std::string path = dir.file("drift.txt");
    int changed = 0;
    {
        // The Drift lives only inside these braces, so the file is read after it is gone.
        simulator::Drift drift(27, path);
        for (int round = 0; round < 2; ++round)
            for (int i = 0; i < 100; ++i) {
                const std::string id = Id(i);
                drift.apply(id, simulator::OfferAnswer(id, "127.0.0.1:1"));
                // Changes are counted in round 0 only. A line count equal to that number shows
                // that the second round named no product again.
                changed += round == 0 && simulator::DriftOf(27, id) != DriftKind::None;
            }
    }
    const std::string text = testing_support::ReadFileBytes(path);
    EXPECT_EQ(static_cast<int>(std::count(text.begin(), text.end(), '\n')), changed);
}

} // namespace
