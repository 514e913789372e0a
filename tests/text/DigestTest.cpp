/*
 * Checks the digest and percent-encoding functions in text against fixed expected outputs. Several
 * cases first convert UTF-8 to GBK, so they show that the functions work on the GBK bytes.
 */
#include "text/Digest.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>

using namespace text;

// The 80-byte keys are longer than SHA-1's 64-byte block, so those cases cover the branch where
// the key is hashed first.
TEST(Digest, HmacSha1MatchesRfc2202) {
    struct Case {
        std::string key, data, expected;
    } cases[] = {
        {std::string(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
        {"Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {std::string(20, '\xaa'), std::string(50, '\xdd'),
         "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        {std::string(80, '\xaa'),
         "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
         "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
        {"", "", "fbdb1d1b18aa6c08324b7d64b71fb76370690e1d"},
        {"test123", "param2/1/system/currentTime/1000000a1b2",
         "33e54f4f7b989e3e0e912d3fbd2f1a03ca7cce88"},
    };
    // Printing c.data on failure shows which case differed.
    for (const Case& c : cases)
        EXPECT_EQ(HmacSha1Hex(c.key, c.data), c.expected) << c.data;
}

// Covers empty input, a million-byte input spanning many blocks, and embedded NULs. The string is
// built with an explicit length of 3 because the literal would otherwise end at the first NUL.
TEST(Digest, Md5MatchesRfc1321) {
    struct Case {
        std::string text, expected;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
        {std::string("\0\xff\0", 3), "b2b237a1bbd9c57b93b952c24e7936a8"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Md5Hex(c.text), c.expected) << c.text.substr(0, 80);
    // The expected value is the full "abc" digest with its first and last 8 hex digits dropped:
    // 900150983cd24fb0d6963f7d28e17f72 becomes 3cd24fb0d6963f7d.
    EXPECT_EQ(Md5Hex16("abc"), "3cd24fb0d6963f7d");
    // The digest is taken over the GBK bytes.
    EXPECT_EQ(Md5Hex(Utf8ToGbk("中")), Md5Hex("\xD6\xD0"));
}

TEST(Digest, PercentEncodeEveryByte) {
    // Every byte is encoded, letters included, with uppercase hex: "a" becomes %61.
    EXPECT_EQ(PercentEncodeText(Utf8ToGbk("中文")), "%D6%D0%CE%C4");
    EXPECT_EQ(PercentEncodeText("a\x0f"), "%61%0F");
    EXPECT_EQ(PercentEncodeText(""), "");
}

TEST(Digest, PercentEncodeKeepsOnlyUnreservedCharacters) {
    // Letters, digits and - . _ ~ pass through unchanged.
    EXPECT_EQ(PercentEncodeUnreserved("aZ09-._~"), "aZ09-._~");
    EXPECT_EQ(PercentEncodeUnreserved("a b&c=d/e?"), "a%20b%26c%3Dd%2Fe%3F");
    EXPECT_EQ(PercentEncodeUnreserved(Utf8ToGbk("中")), "%D6%D0");
    // The explicit length keeps the NUL, which must become %00, and + is encoded as %2B.
    EXPECT_EQ(PercentEncodeUnreserved(std::string("\0+", 2)), "%00%2B");
}
