#pragma once
// The reseller's price rule: every price of a product becomes price × factor + amount, rounded
// up to the chosen ending (whole cents, whole yuan, .90 or .99).
//
// Prices, the factor and the amount are decimal texts and stay decimal: the rule multiplies
// and adds their digits exactly, with no binary floating point and no width that could
// overflow, and rounds only once, at the end.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace rules {

// How a computed price is rounded up; the option keys are "cents", "yuan", "9" and "99".
enum class PriceRounding { Cents, Yuan, Nine, NinetyNine };

struct PriceRule {
    // Plain decimal texts as ReadFactor and ReadAmount accept them.
    std::string factor = "1";
    std::string amount = "0";
    PriceRounding rounding = PriceRounding::Cents;
    // Told of every price that the rule would change but cannot read (" 19.90 ", "1.99e1",
    // "-19.90"): such a price stays the supplier's. None: nobody is told.
    std::function<void(std::string_view price)> onUnreadable{};

    // Factor 1, nothing added and whole cents: every price text stays exactly as it is.
    bool leavesPricesAlone() const;

    // The price under the rule, with two decimals ("14.90"). A price that is empty, not a
    // plain decimal number (digits with an optional point and decimals), or zero (no price:
    // a SKU list writes "0.0000" for one) comes back as it is, and so does every price while
    // the rule leaves prices alone.
    std::string apply(std::string_view price) const;
};

// The largest factor and amount a shop can list with: beyond them prices leave any listing's
// range.
inline constexpr double kMaxPriceFactor = 100;
inline constexpr double kMaxPriceAmount = 100000;

// A factor setting: a plain decimal greater than zero and at most kMaxPriceFactor (spaces around
// it allowed), as its shortest text ("1.50" gives "1.5"). Nothing for anything else.
std::optional<std::string> ReadFactor(std::string_view text);

// An amount setting: a plain decimal, zero or more and at most kMaxPriceAmount, as its shortest
// text.
std::optional<std::string> ReadAmount(std::string_view text);

// A plain decimal setting above `bound` (spaces around it allowed).
bool SettingAbove(std::string_view text, double bound);

std::string_view RoundingKey(PriceRounding rounding);
std::optional<PriceRounding> RoundingFromKey(std::string_view key);

} // namespace rules
