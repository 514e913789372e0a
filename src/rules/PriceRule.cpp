/*
 * Turns a price text into the reseller's price using exact decimal arithmetic on digit strings.
 * ParseDecimal reads a text into digits plus a count of decimals. apply then multiplies the price
 * by the factor, adds the amount and rounds up once to whole cents with CeilingCents.
 * RaiseToEnding lifts the cents to the chosen ending and FormatCents prints them. The setting
 * readers trim spaces, normalise a value through Format and test it against its bound as a double.
 */
#include "rules/PriceRule.h"

#include <cstdlib>

#include "text/TextOps.h"

#include <utility>
#include <vector>

namespace rules {
namespace {

// A decimal number that is zero or more: its digits, most significant first, with no leading
// zero (zero has none at all), and how many of the last digits are decimals.
struct Decimal {
    std::string digits;
    std::size_t scale = 0;
};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// An all-zero string becomes empty, which is how zero is written throughout these routines.
void DropLeadingZeros(std::string& digits) {
    const std::size_t first = digits.find_first_not_of('0');
    digits.erase(0, first == std::string::npos ? digits.size() : first);
}

// Digits with an optional point followed by at least one digit: "12", "12.50", "0.0000".
std::optional<Decimal> ParseDecimal(std::string_view text) {
    // A second point fails the digit check, and signs, spaces, exponents, ".5" and "12." are
    // refused. Example: "12.50" gives "1250" at scale 2, then "125" at scale 1 once the trailing
    // zero goes.
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view decimals =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (whole.empty() || (point != std::string_view::npos && decimals.empty()))
        return std::nullopt;
    for (std::string_view part : {whole, decimals})
        for (char c : part)
            if (!IsDigit(c))
                return std::nullopt;
    Decimal value{std::string(whole) + std::string(decimals), decimals.size()};
    // Trailing decimal zeros change nothing.
    while (value.scale > 0 && value.digits.back() == '0') {
        value.digits.pop_back();
        --value.scale;
    }
    DropLeadingZeros(value.digits);
    if (value.digits.empty())
        value.scale = 0;
    return value;
}

// The shortest text of a value: "0", "12", "1.5", "0.05".
std::string Format(const Decimal& value) {
    // Digits "5" at scale 2 are padded to "005" and give "0.05".
    if (value.digits.empty())
        return "0";
    std::string digits = value.digits;
    if (digits.size() <= value.scale)
        digits.insert(0, value.scale - digits.size() + 1, '0');
    if (value.scale > 0)
        digits.insert(digits.size() - value.scale, 1, '.');
    return digits;
}

std::string Multiply(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty())
        return {};
    // Long multiplication with the carry taken at every step, so no place ever grows.
    std::vector<unsigned> places(a.size() + b.size(), 0);
    // A place stays below 10 after its step, so one step sums at most 9 + 81 + 9 and the carry is
    // a single digit. Example: "12" × "15" fills places 0,1,8,0 and gives "180".
    for (std::size_t i = a.size(); i-- > 0;) {
        unsigned carry = 0;
        for (std::size_t j = b.size(); j-- > 0;) {
            const unsigned place =
                places[i + j + 1] +
                static_cast<unsigned>(a[i] - '0') * static_cast<unsigned>(b[j] - '0') + carry;
            places[i + j + 1] = place % 10;
            carry = place / 10;
        }
        places[i] += carry;
    }
    std::string product;
    for (unsigned digit : places)
        product += static_cast<char>('0' + digit);
    DropLeadingZeros(product);
    return product;
}

// Adds two digit strings of the same scale.
std::string AddDigits(const std::string& a, const std::string& b) {
    // An empty operand counts as zero and a zero sum comes back empty. Example: "999" + "1" gives
    // "1000".
    std::string reversed;
    unsigned carry = 0;
    for (std::size_t k = 0; k < a.size() || k < b.size() || carry > 0; ++k) {
        unsigned digit = carry;
        if (k < a.size())
            digit += static_cast<unsigned>(a[a.size() - 1 - k] - '0');
        if (k < b.size())
            digit += static_cast<unsigned>(b[b.size() - 1 - k] - '0');
        reversed += static_cast<char>('0' + digit % 10);
        carry = digit / 10;
    }
    std::string sum(reversed.rbegin(), reversed.rend());
    DropLeadingZeros(sum);
    return sum;
}

// The value with fewer decimals gets zeros appended until it reaches the other's scale. Example:
// 1.5 ("15", 1) + 0.25 ("25", 2) pads "15" to "150" and gives "175" at scale 2.
Decimal Add(Decimal a, Decimal b) {
    if (a.scale < b.scale)
        std::swap(a, b);
    if (!b.digits.empty())
        b.digits.append(a.scale - b.scale, '0');
    return {AddDigits(a.digits, b.digits), a.scale};
}

// The value rounded up to whole cents, as a count of cents.
std::string CeilingCents(Decimal value) {
    if (value.scale <= 2) {
        if (!value.digits.empty())
            value.digits.append(2 - value.scale, '0');
        return value.digits;
    }
    const std::size_t cut = value.scale - 2;
    // Every digit lies below a cent. Since digits carry no leading zeros, a non-empty value is
    // above zero, so it rounds up to one cent.
    if (value.digits.size() <= cut)
        return value.digits.empty() ? std::string() : std::string("1");
    std::string cents = value.digits.substr(0, value.digits.size() - cut);
    // The whole dropped tail is searched because a product from Multiply may end in zeros.
    // Example: 14.925 ("14925", 3) keeps "1492", finds the 5 and gives "1493".
    const bool rest =
        value.digits.find_first_not_of('0', value.digits.size() - cut) != std::string::npos;
    return rest ? AddDigits(cents, "1") : cents;
}

// The smallest count of cents at or above `cents` whose last two digits are `ending`.
std::string RaiseToEnding(const std::string& cents, unsigned ending) {
    // Adds what brings the last two digits to `ending` modulo 100. Example: "1493" with ending 90
    // adds 97 and gives "1590"; with ending 0 it adds 7. An ending already reached adds nothing.
    unsigned last = 0;
    for (std::size_t k = cents.size() < 2 ? 0 : cents.size() - 2; k < cents.size(); ++k)
        last = last * 10 + static_cast<unsigned>(cents[k] - '0');
    const unsigned raise = (ending + 100 - last) % 100;
    return raise == 0 ? cents : AddDigits(cents, std::to_string(raise));
}

std::string FormatCents(std::string cents) {
    if (cents.size() < 3)
        cents.insert(0, 3 - cents.size(), '0');
    cents.insert(cents.size() - 2, 1, '.');
    return cents;
}

std::optional<Decimal> ReadSetting(std::string_view text) {
    return ParseDecimal(text::TrimWhiteSpace(text));
}

} // namespace

bool PriceRule::leavesPricesAlone() const {
    const std::optional<Decimal> f = ParseDecimal(factor);
    const std::optional<Decimal> a = ParseDecimal(amount);
    // A rule that does not read is no rule: prices stay as they are.
    if (!f || f->digits.empty() || !a)
        return true;
    // Equal forms of a value count alike: "1.00" parses to "1" at scale 0, and any zero amount
    // parses to empty digits.
    return f->digits == "1" && f->scale == 0 && a->digits.empty() &&
           rounding == PriceRounding::Cents;
}

std::string PriceRule::apply(std::string_view price) const {
    const std::optional<Decimal> value = ParseDecimal(price);
    // Only a non-empty, unreadable price that the rule would have changed is reported.
    if (!value && onUnreadable && !price.empty() && !leavesPricesAlone())
        onUnreadable(price);
    if (!value || value->digits.empty() || leavesPricesAlone())
        return std::string(price);
    // leavesPricesAlone was false, so both settings parse and the factor is above zero. Example:
    // 19.90 × 1.5 + 2 with rounding Nine: "199" × "15" is "2985" at scale 2, plus 2 gives "3185"
    // cents, which is lifted to 31.90.
    const Decimal f = *ParseDecimal(factor);
    const Decimal product{Multiply(value->digits, f.digits), value->scale + f.scale};
    const std::string cents = CeilingCents(Add(product, *ParseDecimal(amount)));
    switch (rounding) {
    case PriceRounding::Cents:
        return FormatCents(cents);
    case PriceRounding::Yuan:
        return FormatCents(RaiseToEnding(cents, 0));
    case PriceRounding::Nine:
        return FormatCents(RaiseToEnding(cents, 90));
    case PriceRounding::NinetyNine:
        return FormatCents(RaiseToEnding(cents, 99));
    }
    return std::string(price);
}

bool SettingAbove(std::string_view text, double bound) {
    const std::optional<Decimal> value = ReadSetting(text);
    // An unreadable setting is never above the bound, so callers test readability separately.
    return value && std::strtod(Format(*value).c_str(), nullptr) > bound;
}

std::optional<std::string> ReadFactor(std::string_view text) {
    const std::optional<Decimal> value = ReadSetting(text);
    // Zero parses to empty digits and is refused as a factor.
    if (!value || value->digits.empty() || SettingAbove(text, kMaxPriceFactor))
        return std::nullopt;
    return Format(*value);
}

std::optional<std::string> ReadAmount(std::string_view text) {
    const std::optional<Decimal> value = ReadSetting(text);
    if (!value || SettingAbove(text, kMaxPriceAmount))
        return std::nullopt;
    return Format(*value);
}

std::string_view RoundingKey(PriceRounding rounding) {
    switch (rounding) {
    case PriceRounding::Cents:
        return "cents";
    case PriceRounding::Yuan:
        return "yuan";
    case PriceRounding::Nine:
        return "9";
    case PriceRounding::NinetyNine:
        return "99";
    }
    return "cents";
}

std::optional<PriceRounding> RoundingFromKey(std::string_view key) {
    for (PriceRounding rounding : {PriceRounding::Cents, PriceRounding::Yuan, PriceRounding::Nine,
                                   PriceRounding::NinetyNine})
        if (RoundingKey(rounding) == key)
            return rounding;
    return std::nullopt;
}

} // namespace rules
