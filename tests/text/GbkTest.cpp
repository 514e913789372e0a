#include "text/Gbk.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <vector>

using namespace text;

namespace {

// Reference conversion straight through iconv, for comparison.
std::string IconvConvert(const char* to, const char* from, const std::string& input) {
    iconv_t cd = iconv_open(to, from);
    std::string out(input.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

} // namespace

TEST(Gbk, AgreesWithIconvOnRepresentableText) {
    const std::string samples[] = {
        "",
        "plain ascii 123",
        "宝贝列表文件",
        "中文\xE3\x80\x80全角空格",       // U+3000 ideographic space
        "price ￥12.50 € and “quotes”…—", // € is byte 0x80 in code page 936
        "mixed 混合 text, 多行\r\n第二行",
    };
    for (const std::string& utf8 : samples) {
        const std::string expected = IconvConvert("CP936", "UTF-8", utf8);
        EXPECT_EQ(Utf8ToGbk(utf8), expected) << utf8;
        EXPECT_EQ(GbkToUtf8(expected), utf8) << utf8;
    }
    EXPECT_EQ(Utf8ToGbk("\xE3\x80\x80"), "\xA1\xA1");
    EXPECT_EQ(Utf8ToGbk("€"), "\x80");
    EXPECT_EQ(GbkToUtf8("\x80"), "€");
}

TEST(Gbk, EveryCharacterOfTheBasicPlaneConvertsAsIconvDoes) {
    // The conversion goes through the tables the program carries; every character must give
    // what glibc's iconv gives for it, or "?" where iconv has no form for it.
    for (char32_t code = 0x80; code <= 0xFFFF; ++code) {
        if (code >= 0xD800 && code <= 0xDFFF)
            continue;
        std::string utf8;
        if (code < 0x800) {
            utf8 += static_cast<char>(0xC0 | (code >> 6));
        } else {
            utf8 += static_cast<char>(0xE0 | (code >> 12));
            utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        }
        utf8 += static_cast<char>(0x80 | (code & 0x3F));
        std::string expected = IconvConvert("CP936", "UTF-8", utf8);
        if (expected.empty())
            expected = "?";
        ASSERT_EQ(Utf8ToGbk("a" + utf8 + "b"), "a" + expected + "b")
            << std::hex << static_cast<std::uint32_t>(code);
    }
}

TEST(Gbk, EveryByteSequenceOfTheCodePageReadsAsIconvReadsIt) {
    // Each byte 0x80..0xFF on its own, and each lead byte followed by each trail byte: what
    // iconv reads, or U+FFFD where iconv refuses the sequence.
    const auto expected = [](const std::string& gbk) {
        const std::string utf8 = IconvConvert("UTF-8", "CP936", gbk);
        return utf8.empty() ? std::string("\xEF\xBF\xBD") : utf8;
    };
    for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
        // Followed by a byte that cannot end a character, so that it stands alone.
        const std::string gbk(1, static_cast<char>(byte));
        ASSERT_EQ(GbkToUtf8("a" + gbk + " "), "a" + expected(gbk) + " ") << std::hex << byte;
    }
    int defined = 0;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            if (!IsGbkTrailByte(static_cast<unsigned char>(trail)))
                continue;
            const std::string gbk = {static_cast<char>(lead), static_cast<char>(trail)};
            const std::string utf8 = expected(gbk);
            defined += utf8 != "\xEF\xBF\xBD";
            ASSERT_EQ(GbkToUtf8("a" + gbk + "b"), "a" + utf8 + "b")
                << std::hex << lead << " " << trail;
        }
    }
    EXPECT_EQ(defined, 21791); // the double-byte characters of glibc's CP936
}

TEST(Gbk, CharactersBeyondTheBasicPlaneHaveNoGbkForm) {
    // iconv gives none of them a form: a sample across every plane, the ends of each included.
    std::vector<char32_t> codes;
    for (char32_t plane = 1; plane <= 16; ++plane) {
        for (char32_t offset = 0; offset <= 0xFFFF; offset += 0x101)
            codes.push_back(plane << 16 | offset);
        codes.push_back(plane << 16 | 0xFFFF);
    }
    for (char32_t code : codes) {
        const std::string utf8 = {static_cast<char>(0xF0 | (code >> 18)),
                                  static_cast<char>(0x80 | ((code >> 12) & 0x3F)),
                                  static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
                                  static_cast<char>(0x80 | (code & 0x3F))};
        ASSERT_EQ(IconvConvert("CP936", "UTF-8", utf8), "") << std::hex << static_cast<std::uint32_t>(code);
        ASSERT_EQ(Utf8ToGbk(utf8), "?") << std::hex << static_cast<std::uint32_t>(code);
    }
}

TEST(Gbk, LossyAndInvalidInputGivesDefinedResults) {
    struct Case {
        std::string input;
        std::string expected;
    };
    const Case toGbk[] = {
        {"a\xF0\x9F\x98\x80z", "a?z"},          // emoji: no GBK form
        {"\xE0\xB8\x81", "?"},                  // Thai letter: no GBK form
        {"\xC2\xA5", "?"},                      // half-width yen sign: no GBK form
        {"a\xFF\xFEz", "a??z"},                 // invalid bytes
        {"\xE4\xB8", "??"},                     // truncated sequence at the end
        {"\xC0\xAF", "??"},                     // overlong form
        {"中\xE4\xB8文", "\xD6\xD0??\xCE\xC4"}, // bad bytes between good characters
        {"\xED\xA0\x80", "???"},                // a surrogate is not a character
        {"\xE0\x80\xAF", "???"},                // overlong three-byte form
        {"\xF4\x90\x80\x80", "????"},           // beyond U+10FFFF
        {"中文中文中文中文a中", "\xD6\xD0\xCE\xC4\xD6\xD0\xCE\xC4\xD6\xD0\xCE\xC4\xD6\xD0\xCE\xC4"
                                "a\xD6\xD0"},
        {"abcdefgh中ijklmnopq\xFF", "abcdefgh\xD6\xD0ijklmnopq?"}, // word-sized ASCII runs
    };
    for (const Case& c : toGbk)
        EXPECT_EQ(Utf8ToGbk(c.input), c.expected);

    const Case toUtf8[] = {
        {"a\xD6", "a\xEF\xBF\xBD"},      // lead byte cut off at the end
        {"\xD6\x20z", "\xEF\xBF\xBD z"}, // lead byte before a non-trail byte
        {"\xFF", "\xEF\xBF\xBD"},        // byte outside the code page
        {"\xD6\xD0\xD6", "中\xEF\xBF\xBD"},
    };
    for (const Case& c : toUtf8)
        EXPECT_EQ(GbkToUtf8(c.input), c.expected);
}

TEST(Gbk, Utf16RoundTripAndLittleEndianBytes) {
    const std::string gbk = Utf8ToGbk("名称A€");
    const std::u16string utf16 = GbkToUtf16(gbk);
    EXPECT_EQ(utf16, u"名称A€");
    EXPECT_EQ(Utf16ToGbk(utf16), gbk);
    EXPECT_EQ(Utf16LeBytes(u"A名"), std::string("A\0\x0D\x54", 4));
    EXPECT_EQ(Utf16ToGbk(std::u16string(1, char16_t(0xD800))), "?"); // lone surrogate
}

TEST(Gbk, LiteralOperatorConvertsToGbk) {
    using namespace text::literals;
    EXPECT_EQ("中"_gbk, "\xD6\xD0");
}
