#include "xml/XmlEncoding.h"
#include "text/Gbk.h"
#include "xml/XmlDocument.h"

#include <gtest/gtest.h>

using namespace text::literals;
using xml::DeclaredEncoding;
using xml::ReadDeclaredEncoding;
using xml::XmlDocument;

TEST(XmlEncoding, DeclaredEncodingIsTheTextUpToTheNextQuestionMarkBracket) {
    struct Case {
        std::string bytes;
        DeclaredEncoding expected;
    } cases[] = {
        {R"(<?xml version="1.0" encoding="gb2312"?>)", DeclaredEncoding::Gb2312},
        {R"(<?xml version="1.0" encoding="GB2312"?>)", DeclaredEncoding::Gb2312},
        {R"(<?xml version="1.0" ENCODING = " Gb2312 " ?>)", DeclaredEncoding::Gb2312},
        {"<?xml encoding=\"gb2312\"\r\n?>", DeclaredEncoding::Gb2312},
        {R"(<?xml version="1.0" encoding="UTF-8"?>)", DeclaredEncoding::Utf8},
        {R"(<?xml encoding=utf-8?>)", DeclaredEncoding::Utf8},
        {R"(<?xml encoding=="u"t"f"-8"?>)", DeclaredEncoding::Utf8}, // every = and " removed
        // Anything after the name up to "?>" is part of the declared text.
        {R"(<?xml version="1.0" encoding="gb2312" standalone="yes"?>)", DeclaredEncoding::Other},
        {R"(<?xml encoding='gb2312'?>)", DeclaredEncoding::Other}, // single quotes stay
        {R"(<?xml encoding="gb 2312"?>)", DeclaredEncoding::Other},
        {R"(<?xml encoding="gbk"?>)", DeclaredEncoding::Other},
        {R"(<?xml encoding="gb2312"><a/>)", DeclaredEncoding::Other}, // no "?>" after the word
        {R"(<?xml encoding="gb2312"?>)" + std::string(1000, ' ') + "x", DeclaredEncoding::Gb2312},
        {R"(<?xml version="1.0"?><a/>)", DeclaredEncoding::Other},
        {"", DeclaredEncoding::Other},
        // The first "encoding" anywhere, in any letter case, counts.
        {R"(<!--EnCoDiNg gb2312 ?>--><?xml encoding="utf-8"?>)", DeclaredEncoding::Gb2312},
        {R"(<a>encod</a><?xml encoding="gb2312"?>)", DeclaredEncoding::Gb2312},
        {"encoding" + std::string(100000, ' ') + "gb2312" + std::string(100000, '\n') + "?>",
         DeclaredEncoding::Gb2312},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadDeclaredEncoding(c.bytes), c.expected) << c.bytes.substr(0, 80);
}

TEST(XmlEncoding, LoadConvertsFromUtf8UnlessDeclaredGb2312) {
    const std::string utf8Text = "中文①";
    const std::string gbkText = "中文①"_gbk;
    struct Case {
        std::string declaration;
        std::string body; // the text of element a
        bool convertToGbk;
        std::string expected;
    } cases[] = {
        {R"(<?xml version="1.0" encoding="UTF-8"?>)", utf8Text, true, gbkText},
        {R"(<?xml version="1.0" encoding="UTF-8"?>)", utf8Text, false, gbkText},
        {"", utf8Text, true, gbkText}, // no declaration: read as UTF-8
        {"", utf8Text, false, utf8Text},
        {R"(<?xml version="1.0" encoding="gb2312"?>)", gbkText, true, gbkText},
        {R"(<?xml version="1.0" encoding="GB2312"?>)", gbkText, false, gbkText},
        {R"(<?xml version="1.0" encoding="gbk"?>)", gbkText, false, gbkText},
        // Declared GBK under convertToGbk is read as UTF-8: D6 D0 CE C4 A2 D9 holds four
        // invalid bytes and one valid sequence (C4 A2, U+0122) without a GBK form.
        {R"(<?xml version="1.0" encoding="gbk"?>)", gbkText, true, "?????"},
        {R"(<?xml version="1.0" encoding="gb2312" standalone="yes"?>)", gbkText, true, "?????"},
        // Characters without a GBK form and invalid bytes become "?".
        {"", "a\xF0\x9F\x98\x80\xFFz", true, "a??z"},
    };
    for (const Case& c : cases) {
        XmlDocument doc;
        ASSERT_TRUE(doc.load(c.declaration + "<a>" + c.body + "</a>", c.convertToGbk, true))
            << c.declaration;
        EXPECT_EQ(doc.textAt("a"), c.expected) << c.declaration << " " << c.convertToGbk;
    }
}

TEST(XmlEncoding, ConvertedTextEndsAtTheFirstNulByte) {
    using namespace std::string_literals;
    struct Case {
        std::string bytes;
        bool convertToGbk;
        std::size_t nodes;
        std::string text;
    } cases[] = {
        {"<r><a>x</a>\0<b>y</b></r>"s, true, 1, "x"}, // r never closes: only a completes
        {"<a>x\0y</a>"s, true, 0, ""},                // the closing tag is cut away
        {"<a>x\0y</a>"s, false, 1, "x\0y"s},          // unconverted text keeps its NUL bytes
        {"<?xml encoding=\"gb2312\"?><a>x\0y</a>"s, true, 1, "x\0y"s},
    };
    for (const Case& c : cases) {
        XmlDocument doc;
        ASSERT_TRUE(doc.load(c.bytes, c.convertToGbk, true));
        EXPECT_EQ(doc.nodeCount(), c.nodes);
        EXPECT_EQ(doc.textAt("@#1"), c.text);
    }
}

TEST(XmlEncoding, ByteOrderMarkBecomesAQuestionMarkPieceAndIsSkipped) {
    XmlDocument doc;
    ASSERT_TRUE(doc.load("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>x</a>"));
    EXPECT_EQ(doc.textAt("a"), "x");
}
