/*
 * Compiles a small part of regex notation, literals joined by lazy gaps, into steps, and finds
 * every non-overlapping match with plain substring searches. Literals are lower-cased when the
 * pattern is built, and searchAll looks for them in a lower-cased copy of the text. That makes
 * matching case-insensitive for ASCII, while captured groups are cut from the original text at the
 * same positions. Each step's ForwardFinder remembers its last search, so later starts can reuse
 * earlier answers.
 */
#include "text/LazyPattern.h"

#include <stdexcept>

namespace text {
namespace {

// White space as "\s" means it byte-wise in the classic locale.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

std::string LowerAsciiBytes(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// For example, if a search from 10 found 40, a search from 25 also returns 40, because nothing
// lies between 10 and 40. A cached "none" is reused for any later start.
std::size_t ForwardFinder::find(std::size_t from) {
    // No occurrence between the last start and the last answer: that answer (none included)
    // holds for every start up to it.
    if (asked_ && from_ <= from && from <= found_)
        return found_;
    asked_ = true;
    from_ = from;
    found_ = text_.find(needle_, from);
    return found_;
}

LazyPattern::LazyPattern(std::string_view pattern) {
    // Order matters: "(.*?)" is tried before ".*?", so the parenthesised form is read whole. Only
    // that form opens a capture group.
    static constexpr std::pair<std::string_view, Gap> kGaps[] = {
        {"(.*?)", Gap::Any},
        {".*?", Gap::Any},
        {"[\\s\\S]*?", Gap::Any},
        {"\\s*?", Gap::Spaces},
    };
    auto fail = [&pattern](const char* why) {
        throw std::invalid_argument(std::string(why) + ": " + std::string(pattern));
    };
    Step step;
    bool anyGapSeen = false;
    for (std::size_t pos = 0; pos < pattern.size();) {
        bool gapFound = false;
        for (const auto& [notation, gap] : kGaps) {
            if (pattern.substr(pos, notation.size()) != notation)
                continue;
            // A pattern cannot start with a gap, and two gaps can never be next to each other.
            if (step.literal.empty())
                fail("a gap must follow a literal");
            steps_.push_back(std::move(step));
            step = Step();
            step.gap = gap;
            // Groups are numbered from 0 in the order they appear in the pattern.
            if (notation.front() == '(')
                step.group = static_cast<int>(groups_++);
            if (gap == Gap::Spaces && anyGapSeen)
                fail("white space only before the first gap of any text");
            anyGapSeen = anyGapSeen || gap == Gap::Any;
            pos += notation.size();
            gapFound = true;
            break;
        }
        if (gapFound)
            continue;
        const char c = pattern[pos];
        // Any other regex notation is rejected rather than taken as literal text.
        if (std::string_view(".*?+()[]{}|^$\\").find(c) != std::string_view::npos)
            fail("unsupported pattern notation");
        // The white-space gap takes the whole run of white space, so a literal that starts with
        // white space could never match after it.
        if (step.gap == Gap::Spaces && step.literal.empty() && IsSpace(c))
            fail("a literal after white space must not start with white space");
        // Lower-cased here so the literal can be compared with the lower-cased text.
        step.literal += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        ++pos;
    }
    // A pattern that ends in a gap is rejected, as is an empty pattern.
    if (step.literal.empty())
        fail("a pattern must end with a literal");
    steps_.push_back(std::move(step));
}

std::vector<LazyPattern::SubMatches> LazyPattern::searchAll(std::string_view text,
                                                            std::string_view lowerText) const {
    std::vector<ForwardFinder> finders;
    finders.reserve(steps_.size());
    for (const Step& step : steps_)
        finders.emplace_back(lowerText, step.literal);

    std::vector<SubMatches> matches;
    for (std::size_t start = 0;;) {
        const std::size_t first = finders[0].find(start);
        if (first == std::string_view::npos)
            break;
        std::size_t at = first + steps_[0].literal.size();
        SubMatches subs(groups_);
        bool matched = true;
        for (std::size_t i = 1; i < steps_.size() && matched; ++i) {
            const Step& step = steps_[i];
            std::size_t found = std::string_view::npos;
            if (step.gap == Gap::Spaces) {
                // The literal starts with no white space: only the whole run can be the gap.
                found = at;
                while (found < lowerText.size() && IsSpace(lowerText[found]))
                    ++found;
                if (lowerText.substr(found, step.literal.size()) != step.literal)
                    found = std::string_view::npos;
            } else {
                // This finds the nearest occurrence at or after "at", which makes the gap lazy: it
                // always takes the shortest span.
                found = finders[i].find(at);
            }
            if (found == std::string_view::npos) {
                matched = false;
                break;
            }
            if (step.group >= 0)
                subs[static_cast<std::size_t>(step.group)] = text.substr(at, found - at);
            at = found + step.literal.size();
        }
        if (matched) {
            matches.push_back(std::move(subs));
            // For "a(.*?)b" over "xaYbaZb", the first match captures "Y" and ends at 4. The next
            // search starts there and captures "Z". A failed attempt starts again one byte after
            // its first literal.
            start = at;
        } else {
            start = first + 1;
        }
    }
    return matches;
}

} // namespace text
