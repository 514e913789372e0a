/*
 * Checks ReadPictureSize against the simulator's sample pictures: each kind gives the width and
 * height its header states, bytes that are no picture give nothing, and a size rewritten by
 * ClaimingSize is reported just as claimed.
 */
#include "imaging/PictureSize.h"
#include "PictureTestSupport.h"

#include <gtest/gtest.h>

using imaging::ReadPictureSize;
using imaging_test::ClaimingSize;
using imaging_test::Sample;

TEST(PictureSize, ReadFromTheHeaderOfEachKind) {
    struct Case {
        std::string name;
        int width, height;
    } cases[] = {
        {"main-671-1.jpg", 800, 1200},
        {"main-671-0.png", 1200, 900},
        {"main-671-4.gif", 480, 320},
        {"spacer-1.gif", 1, 1},
        {"icon-1.png", 24, 24},
        {"line-671.jpg", 750, 12},
        {"main-cmyk-67-2.jpg", 600, 600},
        {"main-1-0.jpg", 240, 180}, // other products: small pictures, quick in bulk
    };
    for (const Case& c : cases) {
        const auto size = ReadPictureSize(Sample(c.name));
        ASSERT_TRUE(size.has_value()) << c.name;
        EXPECT_EQ(size->width, c.width) << c.name;
        EXPECT_EQ(size->height, c.height) << c.name; // one frame of an animation
    }
}

TEST(PictureSize, NothingForWhatIsNoPicture) {
    // The last three begin as a JPEG, a PNG and a GIF begin but stop before any size is given.
    for (const std::string& bytes :
         {std::string(), std::string("hello"), std::string("\xFF\xD8\xFF\xE0", 4),
          std::string("\x89PNG\r\n\x1A\n png body"), std::string("GIF89a gif body")})
        EXPECT_FALSE(ReadPictureSize(bytes).has_value()) << bytes;
}

TEST(PictureSize, AHugeClaimIsReadWithoutDecoding) {
    const auto size = ReadPictureSize(ClaimingSize(Sample("main-677-2.jpg"), 20000, 20000));
    ASSERT_TRUE(size.has_value());
    // 20000 × 20000 is 400,000,000; ClaimingSize rewrote only the frame header, so the data behind
    // it could not decode to that size.
    EXPECT_EQ(size->pixels(), 400'000'000);
}
