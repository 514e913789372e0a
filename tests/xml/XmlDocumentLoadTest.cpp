/*
 * Tests load on one input at a time and reads the result back through paths, checking which inputs
 * are accepted and what is kept of names, attributes and text. Elements enter the node table as
 * their tags complete, so the numbers run in completion order and the root is the last element
 * completed. A path "@#n" reaches entry n of that table directly, and "@#0" reaches the root. A
 * rejected load, a reload and clear() all leave the table empty before anything else is read.
 */
#include "text/Gbk.h"
#include "xml/XmlDocument.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace text::literals;
using xml::XmlAttribute;
using xml::XmlDocument;

namespace {

// The names of the node table in number order: "-" for a removed entry, "<>" for an empty name.
std::string TableNames(const XmlDocument& doc) {
    // Walks entries 1 through nodeCount() by number. It takes a failed childNames on an entry to
    // mean the entry is gone.
    std::string names;
    for (std::size_t n = 1; n <= doc.nodeCount(); ++n) {
        const std::string path = "@#" + std::to_string(n);
        std::vector<std::string> children;
        const std::string name = doc.nameAt(path);
        // Puts a space between entries only, so an empty table gives "" and one entry gives just
        // its name.
        names += names.empty() ? "" : " ";
        names += !doc.childNames(path, children) ? "-" : name.empty() ? "<>" : name;
    }
    return names;
}

} // namespace

// Each case gives the load result, the table names and the root name. Rejected cases expect an
// empty table and an empty root, so a failed load keeps none of the elements it had already
// completed. For example, "<r><a>1</a><b><c/></b></r>" completes a, then c, then b, then r, giving
// "a c b r" with r as the root.
TEST(XmlDocumentLoad, AcceptsOrRejectsByThePieceRules) {
    struct Case {
        const char* what;
        std::string input;
        bool quoteAware;
        bool accepted;
        std::string table; // node names in completion order
        std::string root;
    } cases[] = {
        {"empty input", "", true, true, "", ""},
        {"blank input", " \r\n\t", true, true, "", ""},
        {"plain nesting", "<r><a>1</a><b><c/></b></r>", true, true, "a c b r", "r"},
        {"declaration, comment, DOCTYPE skipped",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE r>\n<!-- note -->\n<r/>", true, true, "r", "r"},
        {"processing instruction skipped", "<r><?pi x?><a/></r>", true, true, "a r", "r"},
        {"a comment holding \"<\" is cut into pieces", "<r><!-- <x> --></r>", true, false, "", ""},
        {"a comment's \"-->\" ends the tag cut out of it", "<!-- <x/> --><r/>", true, false, "",
         ""},
        {"text before the first tag", "hello<r/>", true, false, "", ""},
        {"text with \">\" before the first tag opens an element", "x>y<r/>", true, true, "r", "r"},
        {"piece without \">\"", "<r><a</r>", true, false, "", ""},
        {"\"<\" in text", "<r>1 < 2</r>", true, false, "", ""},
        {"\">\" in text moves the tag's end", "<r>1 > 2</r>", true, false, "", ""},
        {"closing tag ending in \"/>\"", "<r></r/>", true, false, "", ""},
        {"closing \"</>\"", "<r></>", true, false, "", ""},
        {"closing name differs", "<r></s>", true, false, "", ""},
        {"names are case-sensitive", "<r></R>", true, false, "", ""},
        {"closing tag with nothing open", "</r>", true, false, "", ""},
        {"closing tag after the root", "<r/></r>", true, false, "", ""},
        {"closing name ignores white space and slashes", "<ab></ a/b\r\n>", true, true, "ab", "ab"},
        {"mixed content after a closing child", "<r><a>x</a>tail</r>", true, false, "", ""},
        {"text after a self-closing child is dropped", "<r><a/>tail</r>", true, true, "a r", "r"},
        {"unclosed root: its completed child is the root", "<r><a/><b>x</b>", true, true, "a b",
         "b"},
        {"nothing completed", "<r><a>", true, true, "", ""},
        {"several top-level elements: the last is the root", "<a/><b/>", true, true, "a b", "b"},
        {"attribute without \"=\"", "<r b></r>", true, false, "", ""},
        {"attribute without \"=\" in a self-closing tag", "<r b/>", true, false, "", ""},
        {"a tab after the name joins name and attribute", "<r\tx=\"1\"></r>", true, false, "", ""},
        {"quoted \"<\" does not cut", "<r x=\"a<b\">t</r>", true, true, "r", "r"},
        {"quoted \"<\" cuts without quote awareness", "<r x=\"a<b\">t</r>", false, false, "", ""},
        {"an open quote in text swallows the rest", "<r><a>say \"hi</a><b>x</b></r>", true, false,
         "", ""},
        {"the same without quote awareness", "<r><a>say \"hi</a><b>x</b></r>", false, true, "a b r",
         "r"},
        {"balanced quotes in text", "<r><a>\"hi\"</a><b>x</b></r>", true, true, "a b r", "r"},
        {"a quote toggles even inside a tag's text far away", "<r x=\"\"\"><a/></r>\"", true, true,
         "", ""},
        {"empty element name", "<>x</ >", true, true, "<>", ""},
        {"CDATA hides \"<\", \">\" and quotes", "<r><![CDATA[<a href=\"x\">\"]]></r>", true, true,
         "r", "r"},
        {"unterminated CDATA: its start is a skipped piece", "<r><a><![CDATA[x</a></r>", true, true,
         "a r", "r"},
    };
    // A fresh document per case keeps one input's table out of the next case's checks.
    for (const Case& c : cases) {
        XmlDocument doc;
        EXPECT_EQ(doc.load(c.input, true, c.quoteAware), c.accepted) << c.what;
        EXPECT_EQ(TableNames(doc), c.table) << c.what;
        EXPECT_EQ(doc.nameAt("@#0"), c.root) << c.what;
        // A rejected load must also report root() as 0, not just an empty root name.
        if (!c.accepted) {
            EXPECT_EQ(doc.root(), 0u) << c.what;
        }
    }
}

// Text is kept as written, with entities undecoded, except that text made only of blanks reads as
// empty. Once a CDATA section appears, the element's text is that section's content, and only the
// first section counts.
TEST(XmlDocumentLoad, ElementText) {
    using namespace std::string_literals;
    struct Case {
        const char* what;
        std::string input;
        std::string path;
        std::string text;
    } cases[] = {
        {"leaf text", "<a>x</a>", "a", "x"},
        {"surrounding spaces are kept", "<a>  x \r\n</a>", "a", "  x \r\n"},
        {"blank text is empty", "<a>\r\n   \t</a>", "a", ""},
        {"blank before the first child", "<a>\n  <b>y</b>\n</a>", "a", ""},
        {"text before the first child", "<a>x<b>y</b></a>", "a", "x"},
        {"text before a self-closing child", "<a>x<b/>dropped</a>", "a", "x"},
        {"self-closing element has no text", "<a><b/></a>", "a/b", ""},
        {"entities stay as written", "<a>&lt;b&gt; &amp;amp; &#20013;</a>", "a",
         "&lt;b&gt; &amp;amp; &#20013;"},
        {"CDATA content byte for byte", "<a><![CDATA[<p class=\"x\">'q' & <b>]]></a>", "a",
         "<p class=\"x\">'q' & <b>"},
        {"CDATA with text around it", "<a>before<![CDATA[in]]>after</a>", "a", "in"},
        {"first of two CDATA sections", "<a><![CDATA[x]]><![CDATA[y]]></a>", "a", "x"},
        {"second section of the document", "<r><a><![CDATA[x]]></a><b><![CDATA[y]]></b></r>", "r/b",
         "y"},
        {"blank CDATA is empty", "<a><![CDATA[ \r\n ]]></a>", "a", ""},
        {"empty CDATA", "<a><![CDATA[]]></a>", "a", ""},
        {"CDATA holding \"]]\"", "<a><![CDATA[x]]y]]></a>", "a", "x]]y"},
        {"CDATA holding a CDATA start", "<a><![CDATA[<![CDATA[x]]></a>", "a", "<![CDATA[x"},
        {"marker-like text stays text", "<r><a>@ABCDE.1,</a><b><![CDATA[c]]></b></r>", "r/a",
         "@ABCDE.1,"},
        {"text with a NUL byte, unconverted", "<?xml encoding=\"gb2312\"?><a>x\0y</a>"s, "a",
         "x\0y"s},
        {"Chinese text", "<a>中文</a>", "a", "中文"_gbk},
    };
    // Every input here must load with the default arguments, so a failed load stops the test
    // rather than comparing against a rejected document.
    for (const Case& c : cases) {
        XmlDocument doc;
        ASSERT_TRUE(doc.load(c.input)) << c.what;
        EXPECT_EQ(doc.textAt(c.path), c.text) << c.what;
    }
}

// Attribute tokens split only at spaces; tabs and line breaks stay inside a value. Each double
// quote is removed while single quotes stay, and only the first "=" in a token separates name from
// value.
TEST(XmlDocumentLoad, StartTagNamesAndAttributes) {
    struct Case {
        const char* what;
        std::string input;
        std::string name;
        std::vector<XmlAttribute> attributes;
    } cases[] = {
        {"quoted and unquoted values",
         R"(<a x="1" y=2 z='3'/>)",
         "a",
         {{"x", "1"}, {"y", "2"}, {"z", "'3'"}}},
        {"white space around \"=\" is removed",
         "<a x = \"1\"  y=\r\n2 z\t=\t3/>",
         "a",
         {{"x", "1"}, {"y", "2"}, {"z", "3"}}},
        {"a quoted space stays in the value", R"(<a x="p q"/>)", "a", {{"x", "p q"}}},
        {"every double quote is removed", R"(<a x="a"b"c"/>)", "a", {{"x", "abc"}}},
        {"empty value", R"(<a x="" y=/>)", "a", {{"x", ""}, {"y", ""}}},
        {"only the first \"=\" splits", R"(<a x="1=2" y==3/>)", "a", {{"x", "1=2"}, {"y", "=3"}}},
        {"entities stay in values", R"(<a x="&amp;&quot;"/>)", "a", {{"x", "&amp;&quot;"}}},
        {"tab-separated attributes run on", "<a x=\"1\"\ty=\"2\"/>", "a", {{"x", "1\ty=2"}}},
        {"line-separated attributes run on",
         "<a x=\"1\"\ny=\"2\" z=3/>",
         "a",
         {{"x", "1\ny=2"}, {"z", "3"}}},
        {"no space between attributes", R"(<a x="1"y="2"/>)", "a", {{"x", "1y=2"}}},
        {"trailing slash after a value", "<a x=1/>", "a", {{"x", "1"}}},
        {"spaces before the closing slash", "<a x=1   />", "a", {{"x", "1"}}},
        {"a single \"/\" token is ignored", "<a / x=1></a>", "a", {{"x", "1"}}},
        {"a blank token is ignored", "<a \t x=1></a>", "a", {{"x", "1"}}},
        {"\"=\" right after the name joins it", "<a =b/>", "a=b", {}},
        {"leading space: empty name", "< a=1/>", "", {{"a", "1"}}},
        {"name with a colon", "<ns:a ns:x=\"1\"/>", "ns:a", {{"ns:x", "1"}}},
        {"Chinese names", "<红色 色=\"红\"/>", "红色"_gbk, {{"色"_gbk, "红"_gbk}}},
    };
    for (const Case& c : cases) {
        XmlDocument doc;
        ASSERT_TRUE(doc.load(c.input)) << c.what;
        std::vector<XmlAttribute> attributes;
        // "@#0" is the root, which in each case is the only element, so these are that element's
        // attributes.
        ASSERT_TRUE(doc.attributesAt("@#0", attributes)) << c.what;
        EXPECT_EQ(doc.nameAt("@#0"), c.name) << c.what;
        EXPECT_EQ(attributes, c.attributes) << c.what;
    }
}

// Numbering runs b(1) c(2) a(3) d(4) a(5) r(6), so root() is 6 and "@#5" is the second a, which
// holds "y".
TEST(XmlDocumentLoad, NodesAreNumberedInCompletionOrder) {
    XmlDocument doc;
    ASSERT_TRUE(doc.load("<r><a><b/><c>x</c></a><d/><a>y</a></r>"));
    EXPECT_EQ(TableNames(doc), "b c a d a r");
    EXPECT_EQ(doc.root(), 6u);
    EXPECT_EQ(doc.textAt("@#5"), "y");
    EXPECT_EQ(doc.textAt("@#2"), "x");
    std::vector<std::string> names;
    ASSERT_TRUE(doc.childNames("@#3", names));
    // Entry 3 is the first a, so its children are the b and c completed before it.
    EXPECT_EQ(names, (std::vector<std::string>{"b", "c"}));
}

// One document is loaded, reloaded, rejected and cleared in turn, showing that no state carries
// across these calls.
TEST(XmlDocumentLoad, ReloadStartsFromEmptyAndRejectionEmpties) {
    XmlDocument doc;
    ASSERT_TRUE(doc.load("<r><a>1</a></r>"));
    ASSERT_TRUE(doc.load("<s><b>2</b><c/></s>"));
    EXPECT_EQ(doc.textAt("r/a"), "");
    EXPECT_EQ(doc.textAt("s/b"), "2");
    // After the reload, entry 1 is the new document's b. The earlier r/a is gone, not shifted to a
    // later number.
    EXPECT_EQ(doc.textAt("@#1"), "2"); // numbers restart at 1
    // Three entries: b, c and s.
    EXPECT_EQ(doc.nodeCount(), 3u);

    EXPECT_FALSE(doc.load("<s><b>2</b></t>"));
    EXPECT_EQ(doc.root(), 0u);
    EXPECT_EQ(doc.nodeCount(), 0u);
    EXPECT_EQ(doc.textAt("s/b"), "");
    // After a rejection even the root path has no children.
    EXPECT_EQ(doc.childCount("@#0"), 0u);

    ASSERT_TRUE(doc.load("<s><b>2</b></s>"));
    doc.clear();
    EXPECT_EQ(doc.root(), 0u);
    EXPECT_EQ(doc.textAt("s/b"), "");
    // clear() also empties the CDATA marker, not only the node table.
    EXPECT_EQ(doc.cdataMarker(), "");
}

// The document's sections are numbered in text order, so the attribute's section is 1, the element
// text's is 2 and the one inside the tag name is 3.
TEST(XmlDocumentLoad, CdataStandInAppearsInNamesAndValues) {
    // Outside element text a section's stand-in stays as it is: marker, ".", number, ",".
    XmlDocument doc;
    ASSERT_TRUE(doc.load("<r x=\"<![CDATA[v]]>\"><![CDATA[t]]><a<![CDATA[n]]>/></r>"));
    const std::string marker = doc.cdataMarker();
    // Six characters: "@" and five capitals.
    ASSERT_EQ(marker.size(), 6u);
    std::vector<XmlAttribute> attributes;
    ASSERT_TRUE(doc.attributesAt("r", attributes));
    EXPECT_EQ(attributes, (std::vector<XmlAttribute>{{"x", marker + ".1,"}}));
    EXPECT_EQ(doc.textAt("r"), "t");
    // The name keeps the marker text with section number 3, because only element text is turned
    // back into section content.
    EXPECT_EQ(doc.nameAt("r/@1"), "a" + marker + ".3,");
}
