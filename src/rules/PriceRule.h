#pragma once
// The reseller's price rule: every price of a product becomes price × factor + amount, rounded
// up to the chosen ending (whole cents, whole yuan, .90 or .99).
//
// Prices, the factor and the amount are decimal texts and stay decimal: the rule multiplies
// and adds their digits exactly, with no binary floating point and no width that could
// overflow, and rounds only once, at the end.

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

    // Factor 1, nothing added and whole cents: every price text stays exactly as it is.
    bool leavesPricesAlone() const;

    // The price under the rule, with two decimals ("14.90"). A price that is empty, not a
    // plain decimal number (digits with an optional point and decimals), or zero (no price:
    // a SKU list writes "0.0000" for one) comes back as it is, and so does every price while
    // the rule leaves prices alone.
    std::string apply(std::string_view price) const;
};

// A factor setting: a plain decimal greater than zero (spaces around it allowed), as its
// shortest text ("1.50" gives "1.5"). Nothing for anything else.
std::optional<std::string> ReadFactor(std::string_view text);

// An amount setting: a plain decimal, zero or more, as its shortest text.
std::optional<std::string> ReadAmount(std::string_view text);

std::string_view RoundingKey(PriceRounding rounding);
std::optional<PriceRounding> RoundingFromKey(std::string_view key);

} // namespace rules
