/*
 * Tests PictureType, which names a picture's type from its leading bytes, and HexPrefixText, which
 * writes at most ten leading bytes as uppercase hex. A zero byte is written "00", but other bytes
 * lose a leading zero digit, so 0A becomes "A".
 */
#include "package/PictureType.h"

#include <gtest/gtest.h>

using namespace package;

TEST(PictureType, HexPrefixWritesZeroAsTwoDigitsAndDropsLeadingZeros) {
    EXPECT_EQ(HexPrefixText(std::string("\x00\x0A\x4D\xFF", 4)), "00A4DFF");
    EXPECT_EQ(HexPrefixText("0123456789ABCDEF"), "30313233343536373839"); // ten bytes only
    EXPECT_EQ(HexPrefixText(""), "");
}

// Prefixes the table does not know are named by the hex of their first five bytes plus ".JPG", so
// empty input gives ".JPG" and a single byte gives "FF.JPG".
TEST(PictureType, EveryRowOfTheTable) {
    struct Case {
        std::string bytes, expected;
    } cases[] = {
        {"\xFF\xD8\xFF\xE0", "jpg"},
        {std::string("\x00\x00\x10\x00\x00\x00", 6), "tga"}, // "0000100000"
        {"GIF89a...", "gif"},
        {"GIF87a...", "gif"},
        {"GIF88a...", "4749463838.JPG"},
        {"\x89PNG\r\n\x1A\n", "png"},
        {"BM\x36\x00", "bmp"},
        {"MM\x00*", "tiff"},
        {"II*\x00", "tiff"},
        {std::string("\x00\x00\x01\x00\x01\x00\x20\x20", 8), "ico"}, // "00001001002020"
        {"FORM....", "iff"},
        {"RIFF\x24\x00\x00\x00WEBPVP8", "ani"},
        {std::string("\x00\x00\x02\x00\x01\x00\x20", 7), "0000200100.JPG"},
        {"<html>", "3C68746D6C.JPG"},
        {"", ".JPG"},
        {"\xFF", "FF.JPG"},
    };
    // The failure message prints the input's hex, since many inputs are unprintable.
    for (const Case& c : cases)
        EXPECT_EQ(PictureType(c.bytes), c.expected) << HexPrefixText(c.bytes);
}
