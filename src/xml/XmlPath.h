#pragma once
// XmlPath: reads the "/"-separated steps of a path one at a time, without copying.
//
// A step is a name (the first child of that name), "@" and a decimal number N (the N-th child,
// counting from 1) or "@#" and a decimal number N (the element numbered N in completion order,
// 0 for the root). A step that starts with "@" but has no valid number after it, and an empty
// step, are invalid: they find nothing. Numbers too large for 64 bits saturate, so they name no
// element either.

#include <cstdint>
#include <string_view>

namespace xml {

struct XmlPathStep {
    enum class Kind { Name, Child, Number, Invalid };
    Kind kind = Kind::Invalid;
    std::string_view name;    // Kind::Name
    std::uint64_t number = 0; // Kind::Child and Kind::Number
};

class XmlPath {
public:
    explicit XmlPath(std::string_view path) : rest_(path) {}

    // Reads the next step; false after the last one. A path always has at least one step (the
    // empty path is one empty step).
    bool next(XmlPathStep& step) {
        if (done_)
            return false;
        std::size_t slash = 0; // steps are short: a plain loop beats a call
        while (slash < rest_.size() && rest_[slash] != '/')
            ++slash;
        const std::string_view text(rest_.data(), slash);
        if (slash == rest_.size())
            done_ = true;
        else
            rest_.remove_prefix(slash + 1);
        if (!text.empty() && text.front() != '@') {
            step.kind = XmlPathStep::Kind::Name;
            step.name = text;
        } else {
            step = ParseStep(text);
        }
        return true;
    }

    static XmlPathStep ParseStep(std::string_view step);

private:
    std::string_view rest_;
    bool done_ = false;
};

} // namespace xml
