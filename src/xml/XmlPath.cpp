#include "xml/XmlPath.h"

#include <limits>

namespace xml {
namespace {

// Reads a non-empty run of decimal digits that makes up the whole text. Values beyond 64 bits
// saturate at the largest value, which names no child and no table entry.
bool ReadDecimal(std::string_view digits, std::uint64_t& value) {
    if (digits.empty())
        return false;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    return true;
}

} // namespace

XmlPathStep XmlPath::ParseStep(std::string_view text) {
    XmlPathStep step;
    if (text.empty())
        return step;
    if (text.front() != '@') {
        step.kind = XmlPathStep::Kind::Name;
        step.name = text;
        return step;
    }
    const bool numbered = text.size() > 1 && text[1] == '#';
    if (ReadDecimal(text.substr(numbered ? 2 : 1), step.number))
        step.kind = numbered ? XmlPathStep::Kind::Number : XmlPathStep::Kind::Child;
    return step;
}

} // namespace xml
