/*
 * Tests PriceRule, which multiplies a decimal price text by a factor, adds an amount and rounds up
 * to the chosen ending. It also tests the helpers that read factor and amount settings and that
 * map each rounding to its ini key. The arithmetic is expected to be exact decimal at any digit
 * count, and priced results carry two decimals.
 */
#include "rules/PriceRule.h"

#include <gtest/gtest.h>

#include <optional>

using namespace rules;

namespace {

// Builds a rule from factor and amount texts in the form they would be read from the settings.
PriceRule Rule(std::string factor, std::string amount, PriceRounding rounding) {
    return {std::move(factor), std::move(amount), rounding};
}

} // namespace

TEST(PriceRule, ComputesExactlyAndRoundsUpToTheEnding) {
    using enum PriceRounding;
    struct Case {
        const char* what;
        PriceRule rule;
        std::string price, expected;
    } cases[] = {
        {"factor", Rule("1.5", "0", Cents), "12.50", "18.75"},
        {"factor and amount", Rule("1.2", "5", Cents), "11.00", "18.20"},
        {"no binary surprise: 10 × 1.1 is 11", Rule("1.1", "0", Cents), "10.00", "11.00"},
        {"no binary surprise: 0.1 × 3 is 0.3", Rule("3", "0", Cents), "0.1", "0.30"},
        {"no binary surprise: 1.15 × 100", Rule("100", "0", Cents), "1.15", "115.00"},
        {"cents round up", Rule("1.333", "0", Cents), "10", "13.33"},
        {"a part of a cent rounds up", Rule("1", "0.001", Cents), "10", "10.01"},
        {"amount with many decimals", Rule("1", "0.0000000000000001", Cents), "10.00", "10.01"},
        {"factor with many decimals", Rule("1.0000000001", "0", Cents), "100", "100.01"},
        {"price with many decimals", Rule("2", "0", Cents), "0.0000001", "0.01"},
        {"price with four decimals", Rule("2", "0", Cents), "7.5000", "15.00"},
        {"whole yuan", Rule("1", "0", Yuan), "12.01", "13.00"},
        {"whole yuan already", Rule("1", "0", Yuan), "12", "12.00"},
        {"ending .9 below", Rule("1", "0", Nine), "14.38", "14.90"},
        {"ending .9 exact", Rule("1", "0", Nine), "14.90", "14.90"},
        {"ending .9 above", Rule("1", "0", Nine), "14.91", "15.90"},
        {"ending .9 under a yuan", Rule("1", "0", Nine), "0.5", "0.90"},
        {"ending .99 below", Rule("1.5", "0", NinetyNine), "9.58", "14.99"},
        {"ending .99 a fraction above", Rule("1", "0", NinetyNine), "14.991", "15.99"},
        {"ending .99 carries", Rule("1", "0", NinetyNine), "99.995", "100.99"},
        {"huge price, exact", Rule("1000", "1", Cents), "999999999999999999999.99",
         "999999999999999999999991.00"},
        {"leading zeros", Rule("2", "0", Cents), "007.50", "15.00"},
    };
    // Worked cases: 11.00 × 1.2 + 5 gives 18.20. 9.58 × 1.5 gives 14.37, which rounds up to 14.99.
    // 99.995 lies above 99.99, so it carries to 100.99. 14.90 already ends in .9 and stays.
    // 999999999999999999999.99 × 1000 + 1 stays exact at 24 digits.
    for (const Case& c : cases)
        EXPECT_EQ(c.rule.apply(c.price), c.expected) << c.what;
}

// Only a plain unsigned decimal, with digits on both sides of any point, is priced. Signs, spaces,
// separators, exponents, units, full-width digits and a zero price all come back as given, even
// though the rule has an amount to add.
TEST(PriceRule, PricesThatAreNoNumberOrZeroStayAsTheyAre) {
    const PriceRule rule = Rule("2", "5", PriceRounding::Nine);
    for (const char* price : {"", "abc", "12.5元", "-3", " 12", "12 ", "1,200.00", "12.", ".5",
                              "1e3", "1.2.3", "0", "0.0000", "00.00", "\xA3\xB1\xA3\xB2"})
        EXPECT_EQ(rule.apply(price), price) << price;
}

// The default rule returns the text itself, so even "12.345" keeps its third decimal instead of
// being rounded to cents.
TEST(PriceRule, TheDefaultRuleTouchesNoPriceText) {
    const PriceRule rule;
    EXPECT_TRUE(rule.leavesPricesAlone());
    for (const char* price : {"12.345", "0.0000", "7", "12.50", "abc", ""})
        EXPECT_EQ(rule.apply(price), price) << price;
    // Factor 1 and nothing added, but another rounding: prices change.
    EXPECT_FALSE(Rule("1", "0", PriceRounding::Yuan).leavesPricesAlone());
    EXPECT_FALSE(Rule("1", "0.01", PriceRounding::Cents).leavesPricesAlone());
    EXPECT_FALSE(Rule("1.01", "0", PriceRounding::Cents).leavesPricesAlone());
}

// ReadFactor refuses zero because a factor must be above 0, while ReadAmount accepts it. Both drop
// surrounding spaces, leading zeros and trailing zeros, and both refuse signs, exponents and a
// bare trailing point.
TEST(PriceRule, SettingsReadAsShortestDecimals) {
    struct Case {
        const char* text;
        std::optional<std::string> factor, amount;
    } cases[] = {
        {"1.50", "1.5", "1.5"},
        {" 2 ", "2", "2"},
        {"001.10", "1.1", "1.1"},
        {"0", std::nullopt, "0"},
        {"0.000", std::nullopt, "0"},
        {"0.0000001", "0.0000001", "0.0000001"},
        {"-1", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"abc", std::nullopt, std::nullopt},
        {"1e2", std::nullopt, std::nullopt},
        {"1.", std::nullopt, std::nullopt},
        {"\xA3\xB1", std::nullopt, std::nullopt}, // a full-width digit
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadFactor(c.text), c.factor) << c.text;
        EXPECT_EQ(ReadAmount(c.text), c.amount) << c.text;
    }
}

// Each rounding survives a round trip through its key. Text that is no key, such as "CENTS" or an
// empty string, gives nullopt.
TEST(PriceRule, RoundingKeys) {
    for (PriceRounding rounding : {PriceRounding::Cents, PriceRounding::Yuan, PriceRounding::Nine,
                                   PriceRounding::NinetyNine})
        EXPECT_EQ(RoundingFromKey(RoundingKey(rounding)), rounding);
    EXPECT_EQ(RoundingKey(PriceRounding::Nine), "9");
    EXPECT_EQ(RoundingKey(PriceRounding::NinetyNine), "99");
    EXPECT_EQ(RoundingFromKey("CENTS"), std::nullopt);
    EXPECT_EQ(RoundingFromKey(""), std::nullopt);
}

// A factor may reach 100 and an amount 100000, but neither may go beyond.
TEST(PriceRule, FactorAndAmountStayWithinWhatAShopCanList) {
    EXPECT_EQ(rules::ReadFactor("100"), "100");
    EXPECT_EQ(rules::ReadFactor("100.01"), std::nullopt);
    EXPECT_EQ(rules::ReadFactor("12345678901234567890123456"), std::nullopt);
    EXPECT_EQ(rules::ReadAmount("100000"), "100000");
    EXPECT_EQ(rules::ReadAmount("100000.01"), std::nullopt);
}
