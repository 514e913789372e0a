/*
 * Decides, from the seed and the offer id alone, one change for each offer, and makes it by
 * editing the text of the answer. The edits rely on the element names and their order in
 * Catalogue's answers. DriftOf picks the kind of change and DriftedAnswer applies it, returning
 * the log line through an out parameter. Drift keeps the seed and the optional log file. Its mutex
 * guards the set of offers already logged, so each offer is written once no matter how many
 * threads serve it.
 */
#include "simulator/Drift.h"

#include "simulator/Catalogue.h"

#include <cstdlib>

namespace simulator {
namespace {

// Folds the seed into the starting value of an FNV-1a hash over the id, then scrambles the result
// with shifts and a multiply. The scrambling spreads the bits so that both % 20 and the bits taken
// above bit 8 vary with the id.
unsigned long long Mix(unsigned long long seed, const std::string& offerId) {
    unsigned long long value = 1469598103934665603ull ^ (seed * 0x9E3779B97F4A7C15ull);
    for (unsigned char c : offerId)
        value = (value ^ c) * 1099511628211ull;
    value ^= value >> 29;
    value *= 0xBF58476D1CE4E5B9ull;
    return value ^ (value >> 32);
}

// Prints two decimals with rounding, for example 12.5 × 1.1 gives "13.75".
std::string Money(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// Every non-empty price inside `tag` elements multiplied by `factor`.
std::string ScalePrices(const std::string& answer, const std::string& tag, double factor) {
    // The tag is matched exactly, so "price" does not match inside "<retailPrice>".
    const std::string open = "<" + tag + ">";
    const std::string close = "</" + tag + ">";
    std::string out;
    std::size_t at = 0;
    for (;;) {
        const std::size_t start = answer.find(open, at);
        if (start == std::string::npos)
            break;
        const std::size_t valueAt = start + open.size();
        const std::size_t end = answer.find(close, valueAt);
        // If a tag is never closed, the scan stops and the rest of the text is copied unchanged.
        if (end == std::string::npos)
            break;
        out += answer.substr(at, valueAt - at);
        const std::string value = answer.substr(valueAt, end - valueAt);
        char* stop = nullptr;
        const double number = std::strtod(value.c_str(), &stop);
        // strtod accepts "" with `stop` already at the end, so the explicit empty test is what
        // keeps empty prices empty. Text that is not a number is kept as it stands. For example,
        // "12.50" with a factor of 1.2 becomes "15.00".
        out += !value.empty() && *stop == '\0' ? Money(number * factor) : value;
        // `at` moves to the closing tag, so the next copy starts with that tag.
        at = end;
    }
    return out + answer.substr(at);
}

// Only the first occurrence is replaced. If `what` is absent, the text comes back unchanged.
std::string Replaced(const std::string& text, const std::string& what, const std::string& with) {
    const std::size_t at = text.find(what);
    return at == std::string::npos ? text
                                   : text.substr(0, at) + with + text.substr(at + what.size());
}

// Returns the text between the first `left` and the next `right` after it, or an empty string if
// either is missing.
std::string Between(const std::string& text, const std::string& left, const std::string& right) {
    const std::size_t start = text.find(left);
    if (start == std::string::npos)
        return {};
    const std::size_t end = text.find(right, start + left.size());
    return end == std::string::npos ? std::string()
                                    : text.substr(start + left.size(), end - start - left.size());
}

} // namespace

DriftKind DriftOf(unsigned long long seed, const std::string& offerId) {
    // Each of the seven changes takes one bucket in 20, so 13 ids in 20 are left alone.
    switch (Mix(seed, offerId) % 20) {
    case 0:
        return DriftKind::PriceUp;
    case 1:
        return DriftKind::PriceDown;
    case 2:
        return DriftKind::SkuSoldOut;
    case 3:
        return DriftKind::SkuAdded;
    case 4:
        return DriftKind::Delisted;
    case 5:
        return DriftKind::Gone;
    case 6:
        return DriftKind::Picture;
    default:
        return DriftKind::None;
    }
}

std::string DriftedAnswer(unsigned long long seed, const std::string& offerId,
                          const std::string& answer, std::string& line) {
    const unsigned long long mix = Mix(seed, offerId);
    const std::string retail = "<retailPrice><amount>";
    switch (DriftOf(seed, offerId)) {
    case DriftKind::None:
        line.clear();
        return answer;
    case DriftKind::PriceUp:
    case DriftKind::PriceDown: {
        // 5 to 30 per cent, up or down; every price of the offer moves alike.
        const double percent = 5 + static_cast<double>((mix >> 8) % 26);
        const bool up = DriftOf(seed, offerId) == DriftKind::PriceUp;
        const double factor = up ? 1 + percent / 100 : 1 - percent / 100;
        // The old price is the first retailPrice amount, which is "19.90" in Catalogue's answers.
        // With a factor of 1.10 the new price is "21.89".
        const std::string oldPrice = Between(answer, retail, "</amount>");
        const std::string newPrice = Money(std::strtod(oldPrice.c_str(), nullptr) * factor);
        line = offerId + "\tprice\t" + oldPrice + "\t" + newPrice;
        // ScalePrices changes every <price> element, including SKU prices and price ranges. The
        // replacement then swaps in the new retail amount, and the trailing "<" makes sure the
        // whole value is matched.
        return Replaced(ScalePrices(answer, "price", factor), retail + oldPrice + "<",
                        retail + newPrice + "<");
    }
    case DriftKind::SkuSoldOut: {
        // This is the first spec id in the answer: offerId-0 with nested SKUs, offerId-a without.
        const std::string specId = Between(answer, "<specId>", "</specId>");
        line = offerId + "\tsku-sold-out\t" + specId;
        // The first SKU's bookable count: it is the only count after its spec id.
        const std::size_t at = answer.find("<specId>" + specId + "</specId>");
        const std::size_t count = answer.find("<canBookCount>", at);
        const std::size_t end = answer.find("</canBookCount>", count);
        // Only the value of that count becomes 0, and the closing tag is kept.
        return answer.substr(0, count) + "<canBookCount>0" + answer.substr(end);
    }
    case DriftKind::SkuAdded: {
        const std::string specId = offerId + "-new";
        line = offerId + "\tsku-added\t" + specId;
        const std::string sku = "<skuArray><fid>3216</fid><value>NEW</value><specId>" + specId +
                                "</specId><price>18.00</price><retailPrice>19.90</retailPrice>"
                                "<canBookCount>30</canBookCount><saleCount>0</saleCount>"
                                "</skuArray>";
        // Inserting the new SKU before skuPics puts it after every existing skuArray.
        return Replaced(answer, "<skuPics>", sku + "<skuPics>");
    }
    case DriftKind::Delisted:
        line = offerId + "\tdelisted";
        // Places a status element as the first child of toReturn.
        return Replaced(answer, "<toReturn>", "<toReturn><status>expired</status>");
    case DriftKind::Gone:
        line = offerId + "\tgone";
        // The whole answer is replaced by the error envelope, whatever encoding the original used.
        return ErrorAnswer("500_002", "Offer not found");
    case DriftKind::Picture: {
        const std::string oldTail = "main-" + offerId + "-1.jpg";
        // The seed becomes part of the new name, for example seed 7 gives main-ID-1-v7.jpg.
        const std::string newTail = "main-" + offerId + "-1-v" + std::to_string(seed) + ".jpg";
        line = offerId + "\tpicture\t" + oldTail + "\t" + newTail;
        return Replaced(answer, oldTail, newTail);
    }
    }
    // Keeps every path returning a value, even though the switch covers all kinds.
    return answer;
}

// With an empty path no log is opened and `failed_` stays false. Opening in append mode keeps
// earlier runs' lines.
Drift::Drift(unsigned long long seed, const std::string& logPath) : seed_(seed) {
    if (logPath.empty())
        return;
    log_ = std::fopen(logPath.c_str(), "a");
    failed_ = log_ == nullptr;
}

Drift::~Drift() {
    if (log_ != nullptr)
        std::fclose(log_);
}

// The drift itself needs no lock because it depends only on the seed and the id. Only the set and
// the file write are locked.
std::string Drift::apply(const std::string& offerId, const std::string& answer) {
    std::string line;
    std::string drifted = DriftedAnswer(seed_, offerId, answer, line);
    if (line.empty() || log_ == nullptr)
        return drifted;
    std::lock_guard lock(mutex_);
    // `insert(...).second` is true only the first time an offer is seen, so each offer is logged
    // once per Drift. Flushing makes the line readable while the simulator is still running.
    if (written_.insert(offerId).second) {
        std::fprintf(log_, "%s\n", line.c_str());
        std::fflush(log_);
    }
    return drifted;
}

} // namespace simulator
