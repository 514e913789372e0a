/*
 * Runs XmlDocument's load, lookup and removal on extreme inputs: a million nesting levels, long
 * runs of siblings, quotes and "<", many CDATA sections, markerlike text, megabyte names and an
 * input at the size limit. Each test checks that the work completes and that numbering and root
 * selection still hold at that scale.
 */
#include "xml/XmlDocument.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <string>

using xml::XmlDocument;

namespace {

// Builds a string of `times` copies of `piece`, reserving the full length first so the string is
// not regrown during the loop.
std::string Repeat(std::string_view piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        out.append(piece);
    return out;
}

constexpr std::size_t kMillion = 1000000;

} // namespace

// The innermost a completes first and gets number 1. The outermost completes last, gets number
// kMillion and becomes the root, whose number root() returns.
TEST(XmlHostileInput, AMillionNestingLevelsLoadReadAndRemoveWithoutRecursion) {
    const std::string text = Repeat("<a>", kMillion) + "x" + Repeat("</a>", kMillion);
    XmlDocument doc;
    ASSERT_TRUE(doc.load(text));
    EXPECT_EQ(doc.nodeCount(), kMillion);
    EXPECT_EQ(doc.root(), kMillion);
    EXPECT_EQ(doc.textAt("@#1"), "x"); // the innermost completes first

    // Starting from the root, 999,999 "@1" steps descend one level each and reach the innermost a.
    std::string deepPath = "a";
    for (std::size_t i = 1; i < kMillion; ++i)
        deepPath += "/@1";
    EXPECT_EQ(doc.textAt(deepPath), "x");

    // "a/a" is the second level, number 999,999. Removing it takes every deeper level too, while
    // the root keeps number 1,000,000.
    EXPECT_TRUE(doc.removeAt("a/a")); // everything but the root
    EXPECT_EQ(doc.childCount("a"), 0u);
    EXPECT_EQ(doc.textAt("@#1"), "");
    EXPECT_EQ(doc.nameAt("@#999999"), "");
    EXPECT_EQ(doc.nameAt("@#1000000"), "a");
}

// Unclosed tags still load but complete nothing, so root() is 0. Closing tags alone make the load
// fail. A single `<b/>` inside the open tags completes and becomes the root.
TEST(XmlHostileInput, AMillionUnclosedOrUnopenedElements) {
    XmlDocument doc;
    EXPECT_TRUE(doc.load(Repeat("<a>", kMillion)));
    EXPECT_EQ(doc.root(), 0u);
    EXPECT_FALSE(doc.load(Repeat("</a>", kMillion)));
    EXPECT_TRUE(doc.load(Repeat("<a>", kMillion) + "<b/>"));
    EXPECT_EQ(doc.nameAt("@#0"), "b");
}

// The loop stops at the trailing `<e/>`, which has no children. That happens only after all
// 100,000 valued e elements have been read and removed from the front, leaving one child in r.
TEST(XmlHostileInput, ManySiblingsAreConsumedFromTheFront) {
    const std::size_t count = 100000;
    XmlDocument doc;
    ASSERT_TRUE(doc.load("<r>" + Repeat("<e><v>1</v></e>", count) + "<e/></r>"));
    std::size_t consumed = 0;
    while (doc.childCount("r/e") > 0) {
        consumed += doc.textAt("r/e/v") == "1";
        doc.removeAt("r/e");
    }
    EXPECT_EQ(consumed, count);
    EXPECT_EQ(doc.childCount("r"), 1u);
}

TEST(XmlHostileInput, QuotesAndCutsInLongRunsAreScannedOnce) {
    XmlDocument doc;
    // Half a million quote pairs between two tags, then tags inside an open quote.
    EXPECT_TRUE(doc.load("<r>" + Repeat("\"\"", 500000) + "<a/></r>"));
    EXPECT_EQ(doc.nameAt("r/@1"), "a");
    // The open quote leaves one piece, which ends in "/>": one self-closing element.
    EXPECT_TRUE(doc.load("<r>\"" + Repeat("<a/>", 500000)));
    EXPECT_EQ(doc.nodeCount(), 1u);
    // Two million "<" characters load successfully but produce no element.
    EXPECT_TRUE(doc.load(Repeat("<", 2 * kMillion)));
    EXPECT_EQ(doc.root(), 0u);
}

// Each e completes in order, so the e holding i gets number i, which "@#99999" checks.
TEST(XmlHostileInput, ManyCdataSectionsAndUnterminatedOnes) {
    const std::size_t count = 100000;
    std::string text = "<r>";
    for (std::size_t i = 1; i <= count; ++i)
        text += "<e><![CDATA[" + std::to_string(i) + "]]></e>";
    text += "</r>";
    XmlDocument doc;
    ASSERT_TRUE(doc.load(text));
    EXPECT_EQ(doc.textAt("r/@1"), "1");
    EXPECT_EQ(doc.textAt("r/@100000"), "100000");
    EXPECT_EQ(doc.textAt("@#99999"), "99999");

    // An unterminated section: its start is skipped as a "!" piece and the rest is read as tags.
    EXPECT_TRUE(doc.load("<r><a><![CDATA[" + Repeat("<b>x</b>", 1000)));
    // r and a never close, but each of the 1000 b elements completes. The last b is the root, with
    // text "x".
    EXPECT_EQ(doc.nodeCount(), 1000u);
    EXPECT_EQ(doc.textAt("@#0"), "x");
    // "]]" without ">" leaves the section unterminated. a is still r's only child, and its text
    // reads as "".
    EXPECT_TRUE(doc.load("<r><a><![CDATA[ 1 > 0 ]]</a></r>"));
    EXPECT_EQ(doc.childCount("r"), 1u);
    EXPECT_EQ(doc.textAt("r/a"), "");
}

TEST(XmlHostileInput, MarkerLikeTextInTheInputStaysText) {
    // Texts shaped like the stand-in of a section, with and without sections in the document.
    XmlDocument doc;
    std::string text = "<r>";
    for (char c = 'A'; c <= 'Z'; ++c)
        text += std::string("<m>@") + c + "AAAA.1,</m>";
    text += "<c><![CDATA[real]]></c></r>";
    ASSERT_TRUE(doc.load(text));
    EXPECT_EQ(doc.textAt("r/m"), "@AAAAA.1,");
    EXPECT_EQ(doc.textAt("r/@26"), "@ZAAAA.1,");
    EXPECT_EQ(doc.textAt("r/c"), "real");
    // The marker that stands for CDATA sections must not occur anywhere in the input, even though
    // the input holds text shaped like it.
    EXPECT_EQ(text.find(doc.cdataMarker()), std::string::npos);
}

// Uses a 1 MiB element name, attribute value and text, which must come back intact through nameAt,
// textAt and attributesAt.
TEST(XmlHostileInput, LongNamesTextsAndAttributes) {
    const std::string name(1 << 20, 'n');
    const std::string value(1 << 20, 'v');
    XmlDocument doc;
    ASSERT_TRUE(doc.load("<" + name + " a=\"" + value + "\">" + value + "</" + name + ">"));
    EXPECT_EQ(doc.nameAt("@#0"), name);
    EXPECT_EQ(doc.textAt(name), value);
    std::vector<xml::XmlAttribute> attributes;
    ASSERT_TRUE(doc.attributesAt("@1", attributes));
    ASSERT_EQ(attributes.size(), 1u);
    EXPECT_EQ(attributes[0].value, value);
}

TEST(XmlHostileInput, InputOfTheSizeLimitIsRejectedUnread) {
    // The pages are reserved but never touched: the size alone decides.
    const std::size_t size = XmlDocument::kMaxInputBytes;
    void* pages =
        mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    XmlDocument doc;
    // Loads a valid document first, so root() being 0 afterwards shows that the rejected load also
    // clears the earlier document.
    ASSERT_TRUE(doc.load("<a/>"));
    // An input whose size equals kMaxInputBytes is refused.
    EXPECT_FALSE(doc.load(std::string_view(static_cast<const char*>(pages), size)));
    EXPECT_EQ(doc.root(), 0u);
    munmap(pages, size);
}
