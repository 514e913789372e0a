/*
 * Tests how XmlPath classifies one step through ParseStep, and how its reader splits a path at
 * each "/" into steps returned one by one from next. A name is any non-empty step not starting
 * with "@". "@N" is a child position and "@#N" an element number, both read as unsigned decimals
 * that saturate instead of wrapping. Every other step, including an empty one, is Invalid.
 */
#include "xml/XmlPath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using xml::XmlPath;
using xml::XmlPathStep;
using Kind = xml::XmlPathStep::Kind;

namespace {

// The largest std::uint64_t, the value an overflowing number saturates to.
constexpr std::uint64_t kSaturated = ~std::uint64_t{0};

// Turns each step the reader yields into a "kind:value" label, so a whole path can be compared
// with a single vector. next returns false once the steps are exhausted.
std::vector<std::string> StepTexts(std::string_view path) {
    std::vector<std::string> texts;
    XmlPath reader(path);
    XmlPathStep step;
    while (reader.next(step)) {
        switch (step.kind) {
        case Kind::Name:
            texts.push_back("name:" + std::string(step.name));
            break;
        case Kind::Child:
            texts.push_back("child:" + std::to_string(step.number));
            break;
        case Kind::Number:
            texts.push_back("number:" + std::to_string(step.number));
            break;
        case Kind::Invalid:
            texts.push_back("invalid");
            break;
        }
    }
    return texts;
}

} // namespace

// "@18446744073709551615" is exactly the largest 64-bit value, and "@18446744073709551616" is one
// more, which saturates to the same value.
TEST(XmlPath, StepKindsAndNumbers) {
    struct Case {
        std::string step;
        Kind kind;
        std::uint64_t number;
    } cases[] = {
        {"subject", Kind::Name, 0},
        {"3216", Kind::Name, 0}, // digits alone are a name
        {"Subject", Kind::Name, 0},
        {"@1", Kind::Child, 1},
        {"@0", Kind::Child, 0},   // found by nothing, but read as a number
        {"@007", Kind::Child, 7}, // leading zeros are still a decimal number
        {"@#0", Kind::Number, 0}, // the root
        {"@#12", Kind::Number, 12},
        {"@18446744073709551615", Kind::Child, kSaturated},
        {"@18446744073709551616", Kind::Child, kSaturated}, // overflow saturates, never wraps
        {"@#99999999999999999999999", Kind::Number, kSaturated},
        {"", Kind::Invalid, 0},
        {"@", Kind::Invalid, 0},
        {"@#", Kind::Invalid, 0},
        {"@x", Kind::Invalid, 0},
        {"@1x", Kind::Invalid, 0},
        {"@ 1", Kind::Invalid, 0},
        {"@-1", Kind::Invalid, 0},
        {"@+1", Kind::Invalid, 0},
        {"@#-0", Kind::Invalid, 0},
        {"@##1", Kind::Invalid, 0},
        {"@abc", Kind::Invalid, 0}, // a step starting with "@" is never a name
    };
    for (const Case& c : cases) {
        const XmlPathStep step = XmlPath::ParseStep(c.step);
        EXPECT_EQ(step.kind, c.kind) << c.step;
        // The number is checked only for Child and Number steps, and the name only for Name steps.
        if (c.kind == Kind::Child || c.kind == Kind::Number) {
            EXPECT_EQ(step.number, c.number) << c.step;
        }
        if (c.kind == Kind::Name) {
            EXPECT_EQ(step.name, c.step);
        }
    }
}

// Splitting happens at every slash, and empty pieces are kept as Invalid steps. So "" gives one
// step, "/" gives two, and a leading or trailing slash adds an Invalid step at that end.
TEST(XmlPath, SplitsAtEverySlash) {
    struct Case {
        std::string path;
        std::vector<std::string> steps;
    } cases[] = {
        {"rsp/Responses/@2/price", {"name:rsp", "name:Responses", "child:2", "name:price"}},
        {"@#3/@1", {"number:3", "child:1"}},
        {"", {"invalid"}},                 // the empty path is one empty step
        {"/rsp", {"invalid", "name:rsp"}}, // no leading "/"
        {"rsp/", {"name:rsp", "invalid"}}, // a trailing "/" adds an empty step
        {"a//b", {"name:a", "invalid", "name:b"}},
        {"/", {"invalid", "invalid"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StepTexts(c.path), c.steps) << c.path;
}
