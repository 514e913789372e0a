/*
 * Tests how XmlDocument resolves slash-separated paths after a load and what removeAt leaves
 * behind. A path starts at the root element, found either by its name or by "@1". From there, "@N"
 * picks the Nth child whatever its name, and a name picks the first child with exactly that name.
 * "@#N" jumps to the element with that number, wherever it stands in the path. Elements are
 * numbered in the order they complete, and "@#0" also means the root. Every failed lookup reads as
 * "", 0 or false. Removal takes an element's whole subtree but leaves the numbers of all other
 * elements unchanged.
 */
#include "xml/XmlDocument.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using xml::XmlDocument;

namespace {

// Numbers: msg 1, price 2, sku 3, price 4, x 5, skus 6, Subject 7, subject 8, item 9, v 10,
// dup 11, v 12, dup 13, empty 14, rsp 15.
const std::string kAnswer = "<rsp>"
                            "<msg>bad</msg>"
                            "<item>\n"
                            "  <skus><sku><price>1</price></sku><x><price>2</price></x></skus>\n"
                            "  <Subject>S</Subject><subject>s</subject>\n"
                            "</item>"
                            "<dup><v>1</v></dup><dup><v>2</v></dup>"
                            "<empty/>"
                            "</rsp>";

// Uses EXPECT_TRUE rather than ASSERT_TRUE, so a failed load is reported and the test goes on with
// whatever the document holds. The document is returned by value, so each test gets its own copy
// to change.
XmlDocument Loaded(const std::string& text) {
    XmlDocument doc;
    EXPECT_TRUE(doc.load(text));
    return doc;
}

} // namespace

// textAt gives "" both for a missing element and for an element without text, so the empty-result
// cases only check that the lookup fails. For example, "@#4" is the price under x, which has text
// "2". "@4294967297" is 2^32+1, and "@18446744073709551617" is 2^64+1.
TEST(XmlDocumentPath, TextAt) {
    const XmlDocument doc = Loaded(kAnswer);
    struct Case {
        std::string path;
        std::string text;
    } cases[] = {
        {"@1/msg", "bad"}, // the root's msg, whatever the root is called
        {"rsp/msg", "bad"},
        {"rsp/item/skus/@2/price", "2"}, // the second child whatever its name
        {"rsp/item/skus/@1/price", "1"},
        {"rsp/item/skus/sku/price", "1"},
        {"rsp/item/Subject", "S"}, // names match exactly
        {"rsp/item/subject", "s"},
        {"rsp/dup/v", "1"}, // the first of two
        {"@#0/msg", "bad"},
        {"@#1", "bad"},
        {"@#4", "2"},
        {"@#9/subject", "s"},
        {"rsp/item/@#1", "bad"}, // "@#" jumps wherever it stands
        {"@01/msg", "bad"},
        {"rsp/item", ""}, // blank before the first child
        {"rsp/empty", ""},
        {"Rsp/msg", ""},
        {"item/subject", ""}, // the first step must be the root
        {"@2/msg", ""},       // "@" at the document level: only "@1"
        {"@0/msg", ""},
        {"rsp/item/skus/@3/price", ""},
        {"rsp/item/skus/@0/price", ""},
        {"rsp/item/skus/@/price", ""},
        {"rsp/item/skus/@x/price", ""},
        {"rsp/item/skus/@18446744073709551617/price", ""}, // would wrap to 1
        {"rsp/item/skus/@4294967297/price", ""},           // would wrap to 1 in 32 bits
        {"@#16", ""},
        {"@#4294967297", ""},
        {"@#99999999999999999999999", ""},
        {"@#", ""},
        {"@#x", ""},
        {"", ""},
        {"/", ""},
        {"/rsp/msg", ""},
        {"rsp/msg/", ""},
        {"rsp//msg", ""},
        {"rsp/msg/missing", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(doc.textAt(c.path), c.text) << c.path;
}

// For every path, the three calls must agree: childNames reports whether the element was found,
// and childCount equals the number of names. An element with no children, such as msg or empty, is
// still found and has an empty list.
TEST(XmlDocumentPath, ChildCountAndChildNames) {
    const XmlDocument doc = Loaded(kAnswer);
    struct Case {
        std::string path;
        bool found;
        std::vector<std::string> names;
    } cases[] = {
        {"rsp", true, {"msg", "item", "dup", "dup", "empty"}},
        {"@1", true, {"msg", "item", "dup", "dup", "empty"}},
        {"@#0", true, {"msg", "item", "dup", "dup", "empty"}},
        {"rsp/item", true, {"skus", "Subject", "subject"}},
        {"rsp/item/skus", true, {"sku", "x"}},
        {"rsp/msg", true, {}},
        {"rsp/empty", true, {}},
        {"rsp/missing", false, {}},
        {"item", false, {}},
        {"", false, {}},
        {"@2", false, {}},
    };
    for (const Case& c : cases) {
        // Seeding the list with "stale" checks that childNames replaces the list's contents, on
        // success and on failure, rather than appending to it.
        std::vector<std::string> names{"stale"};
        EXPECT_EQ(doc.childNames(c.path, names), c.found) << c.path;
        EXPECT_EQ(names, c.names) << c.path;
        EXPECT_EQ(doc.childCount(c.path), c.names.size()) << c.path;
    }
}

// One document is reused for three inputs: empty, unclosed and mismatched. The load result is
// ignored, and after each load every lookup, including "@#0" and "@#1", must find nothing and
// removeAt must refuse.
TEST(XmlDocumentPath, EmptyDocumentFindsNothing) {
    XmlDocument doc;
    for (const std::string& text : {std::string(), std::string("<a><b>"), std::string("<a></b>")}) {
        doc.load(text);
        for (const char* path : {"a", "@1", "@#0", "@#1", "a/b", ""}) {
            std::vector<std::string> names;
            EXPECT_EQ(doc.textAt(path), "") << path;
            EXPECT_EQ(doc.childCount(path), 0u) << path;
            EXPECT_FALSE(doc.childNames(path, names)) << path;
            EXPECT_FALSE(doc.removeAt(path)) << path;
        }
    }
}

// A name step resolves to the first sibling with that name. After the first dup is removed,
// "rsp/dup" reaches the second one, and childCount("rsp/dup") counts that dup's single v child.
TEST(XmlDocumentPath, RemovingRepeatedElementsWalksThemInOrder) {
    XmlDocument doc = Loaded(kAnswer);
    EXPECT_EQ(doc.textAt("rsp/dup/v"), "1");
    EXPECT_TRUE(doc.removeAt("rsp/dup"));
    EXPECT_EQ(doc.textAt("rsp/dup/v"), "2");
    EXPECT_EQ(doc.childCount("rsp/dup"), 1u);
    EXPECT_TRUE(doc.removeAt("rsp/dup"));
    EXPECT_EQ(doc.childCount("rsp/dup"), 0u);
    EXPECT_EQ(doc.textAt("rsp/dup/v"), "");
    EXPECT_FALSE(doc.removeAt("rsp/dup"));
    std::vector<std::string> names;
    ASSERT_TRUE(doc.childNames("rsp", names));
    EXPECT_EQ(names, (std::vector<std::string>{"msg", "item", "empty"}));
}

// Numbers are not handed out again after a removal. sku (3) and its price (2) disappear, but the
// second price keeps 4 and x keeps 5. nodeCount still reports 15, so it counts the numbers given
// out by the load rather than the live elements.
TEST(XmlDocumentPath, RemovalKeepsTheNumbersOfEveryOtherElement) {
    XmlDocument doc = Loaded(kAnswer);
    EXPECT_TRUE(doc.removeAt("rsp/item/skus/@1"));        // sku 3 and its price 2
    EXPECT_EQ(doc.textAt("rsp/item/skus/@1/price"), "2"); // later siblings move up
    EXPECT_EQ(doc.childCount("rsp/item/skus"), 1u);
    EXPECT_EQ(doc.textAt("@#2"), ""); // removed with its parent
    EXPECT_EQ(doc.childCount("@#3"), 0u);
    EXPECT_FALSE(doc.removeAt("@#3"));
    EXPECT_EQ(doc.textAt("@#4"), "2"); // untouched numbers stay
    EXPECT_EQ(doc.nameAt("@#5"), "x");
    EXPECT_EQ(doc.nodeCount(), 15u);

    // item is number 9, and the elements removed with it are numbered 4 to 8. Afterwards, position
    // 2 under rsp falls to the first dup, while the second dup's v keeps number 12.
    EXPECT_TRUE(doc.removeAt("@#9")); // item and all below it
    for (int n : {4, 5, 6, 7, 8, 9})
        EXPECT_EQ(doc.nameAt("@#" + std::to_string(n)), "") << n;
    EXPECT_EQ(doc.textAt("rsp/item/subject"), "");
    EXPECT_EQ(doc.textAt("rsp/@2/v"), "1"); // dup moved up to second place
    EXPECT_EQ(doc.textAt("@#12"), "2");
}

// All four paths resolve to the root. removeAt reports success on each one, but the root and its
// five children stay in place.
TEST(XmlDocumentPath, RootIsFoundButNeverRemoved) {
    XmlDocument doc = Loaded(kAnswer);
    for (const char* path : {"rsp", "@1", "@#0", "@#15"}) {
        EXPECT_TRUE(doc.removeAt(path)) << path;
        EXPECT_EQ(doc.childCount("rsp"), 5u) << path;
        EXPECT_EQ(doc.textAt("@1/msg"), "bad") << path;
    }
    // An unknown name and a path with an empty step both fail, and msg stays where it is.
    EXPECT_FALSE(doc.removeAt("nope"));
    EXPECT_FALSE(doc.removeAt("rsp//msg"));
    EXPECT_EQ(doc.textAt("rsp/msg"), "bad");
}

TEST(XmlDocumentPath, ElementsOutsideTheRootAreReachedByNumberOnly) {
    // Top-level siblings of the root, and elements completed inside an element that never
    // closes, have no parent: only "@#" finds them, and removing them changes nothing else.
    XmlDocument doc = Loaded("<a><x>1</x></a><b>2</b><c><y>3</y>");
    // Numbering follows completion: x 1, a 2, b 3, y 4. c never closes, so y is the last element
    // to complete and becomes the root, which "@#0" returns.
    EXPECT_EQ(doc.nameAt("@#0"), "y");
    // a is not the root, so a name path that starts with it finds nothing.
    EXPECT_EQ(doc.textAt("a/x"), "");
    EXPECT_EQ(doc.textAt("@#1"), "1");
    EXPECT_EQ(doc.textAt("@#3"), "2");
    // Removing a (2) also removes x (1), but b keeps number 3.
    EXPECT_TRUE(doc.removeAt("@#2"));
    EXPECT_EQ(doc.textAt("@#1"), "");
    EXPECT_EQ(doc.textAt("@#3"), "2");
    EXPECT_EQ(doc.textAt("y"), "3");
}

// childCount("r/e") looks at the first e only. Once the first two e elements are consumed, the
// childless `<e/>` is at the front and the loop stops with it and the third e still in r.
TEST(XmlDocumentPath, ConsumingStopsAtTheFirstElementWithoutChildren) {
    XmlDocument doc = Loaded("<r><e><v>1</v></e><e/><e><v>3</v></e></r>");
    std::vector<std::string> values;
    while (doc.childCount("r/e") > 0) {
        values.push_back(doc.textAt("r/e/v"));
        doc.removeAt("r/e");
    }
    EXPECT_EQ(values, std::vector<std::string>{"1"});
    EXPECT_EQ(doc.childCount("r"), 2u);
}

// Mixes name and position removals at the front, middle and end of the list. After each removal
// the remaining names keep their order, and "@N" counts only the siblings still present.
TEST(XmlDocumentPath, RemovingFromTheMiddleAndTheEndKeepsOrder) {
    XmlDocument doc = Loaded("<r><a/><b/><c/><d/><e/><f/></r>");
    struct Step {
        std::string remove;
        std::vector<std::string> after;
    } steps[] = {
        {"r/e", {"a", "b", "c", "d", "f"}},
        {"r/@2", {"a", "c", "d", "f"}},
        {"r/f", {"a", "c", "d"}},
        {"r/a", {"c", "d"}},
        {"r/@2", {"c"}},
        {"r/@1", {}},
    };
    for (const Step& step : steps) {
        EXPECT_TRUE(doc.removeAt(step.remove)) << step.remove;
        std::vector<std::string> names;
        ASSERT_TRUE(doc.childNames("r", names));
        EXPECT_EQ(names, step.after) << step.remove;
    }
}
