#include "imaging/SquarePicture.h"
#include "PictureTestSupport.h"

#include <gtest/gtest.h>

#include <random>

using imaging::SquareOutcome;
using imaging::SquarePicture;
using imaging_test::ClaimingSize;
using imaging_test::Decoded;
using imaging_test::IsWhite;
using imaging_test::Pixel;
using imaging_test::Sample;

namespace {

// What a squared picture must look like: side × side RGB, white where the picture does not
// reach, the picture's own colours in the middle.
void ExpectSquare(const std::string& bytes, int side, const std::string& name) {
    ASSERT_EQ(bytes.substr(0, 2), "\xFF\xD8") << name;
    ASSERT_LT(bytes.size(), imaging::kMaxJpegBytes) << name;
    const vips::VImage image = Decoded(bytes);
    EXPECT_EQ(image.width(), side) << name;
    EXPECT_EQ(image.height(), side) << name;
    EXPECT_EQ(image.bands(), 3) << name;
    EXPECT_EQ(image.interpretation(), VIPS_INTERPRETATION_sRGB) << name;
    EXPECT_FALSE(IsWhite(Pixel(image, side / 2, side / 2))) << name;
}

} // namespace

TEST(SquarePicture, FitsEveryKindIntoAWhiteSquareWithoutCropping) {
    struct Case {
        std::string name;
        int side;
        // A point of the square that must be white (padding or transparency), and one that
        // must show the picture (its edge: nothing was cut off).
        int whiteX, whiteY, pictureX, pictureY;
    } cases[] = {
        // 1200 × 900 into 800: 800 × 600 with bands of 100 above and below.
        {"main-671-0.jpg", 800, 400, 50, 400, 102},
        // 800 × 1200 into 750: 500 × 750 with bands of 125 at the sides.
        {"main-671-1.jpg", 750, 60, 375, 127, 375},
        // Transparent corners turn white; the ellipse reaches the left edge of 667 × 1000.
        {"main-671-1.png", 1000, 170, 5, 170, 500},
        // 480 × 320 is enlarged to 1000 × 667.
        {"main-671-4.jpg", 1000, 500, 100, 500, 170},
        // The first frame of two: 1000 × 667 again, not the frames stacked.
        {"main-671-4.gif", 1000, 500, 100, 500, 170},
        // A square CMYK JPEG comes out RGB.
        {"main-cmyk-67-2.jpg", 800, -1, -1, 2, 2},
        // A square larger than the side is reduced.
        {"main-671-5.jpg", 800, -1, -1, 2, 2},
    };
    for (const Case& c : cases) {
        const imaging::SquaredPicture result = SquarePicture(Sample(c.name), c.side);
        ASSERT_EQ(result.outcome, SquareOutcome::Squared) << c.name;
        ExpectSquare(result.bytes, c.side, c.name);
        const vips::VImage image = Decoded(result.bytes);
        if (c.whiteX >= 0) {
            EXPECT_TRUE(IsWhite(Pixel(image, c.whiteX, c.whiteY))) << c.name;
        }
        EXPECT_FALSE(IsWhite(Pixel(image, c.pictureX, c.pictureY))) << c.name;
    }
}

TEST(SquarePicture, ASquareJpegWithinTheSideKeepsItsBytes) {
    const std::string square = Sample("main-671-2.jpg"); // 600 × 600
    EXPECT_EQ(SquarePicture(square, 600).outcome, SquareOutcome::AlreadyFits);
    EXPECT_EQ(SquarePicture(square, 800).outcome, SquareOutcome::AlreadyFits);
    // Square but no JPEG, or CMYK: made into a JPEG all the same.
    EXPECT_EQ(SquarePicture(Sample("main-671-2.png"), 800).outcome, SquareOutcome::Squared);
    EXPECT_EQ(SquarePicture(Sample("main-cmyk-67-2.jpg"), 800).outcome, SquareOutcome::Squared);
}

TEST(SquarePicture, BadPicturesStayAsTheyCame) {
    const std::string jpeg = Sample("main-679-3.jpg");
    const std::string png = Sample("main-679-3.png");
    struct Case {
        std::string what, bytes;
        SquareOutcome outcome;
    } cases[] = {
        {"not a picture", "<html><body>Not found</body></html>", SquareOutcome::NotAPicture},
        {"nothing", "", SquareOutcome::NotAPicture},
        {"truncated JPEG", jpeg.substr(0, jpeg.size() / 2), SquareOutcome::NotAPicture},
        {"truncated PNG", png.substr(0, png.size() / 2), SquareOutcome::NotAPicture},
        {"only a JPEG's start", jpeg.substr(0, 20), SquareOutcome::NotAPicture},
        {"20000 × 20000", ClaimingSize(jpeg, 20000, 20000), SquareOutcome::TooManyPixels},
    };
    for (const Case& c : cases) {
        const imaging::SquaredPicture result = SquarePicture(c.bytes, 800);
        EXPECT_EQ(result.outcome, c.outcome) << c.what;
        EXPECT_TRUE(result.bytes.empty()) << c.what;
    }
    const imaging::SquaredPicture huge = SquarePicture(ClaimingSize(jpeg, 20000, 20000), 800);
    EXPECT_EQ(huge.width, 20000);
    EXPECT_EQ(huge.height, 20000);
}

TEST(SquarePicture, ASidewaysCameraPictureComesOutUpright) {
    // 1200 × 900 as stored, with the block of colour at its left; the camera says "turn it a
    // quarter clockwise", which makes it 900 × 1200 with the block at its top.
    const vips::VImage stored = Decoded(Sample("main-671-0.jpg"));
    vips::VImage marked = stored.copy();
    marked.draw_rect({0, 0, 0}, 0, 0, 200, 900, vips::VImage::option()->set("fill", true));
    marked.set("orientation", 6);
    void* data = nullptr;
    std::size_t size = 0;
    marked.write_to_buffer(".jpg", &data, &size);
    const std::string sideways(static_cast<const char*>(data), size);
    g_free(data);

    const imaging::SquaredPicture result = SquarePicture(sideways, 800);
    ASSERT_EQ(result.outcome, SquareOutcome::Squared);
    const vips::VImage square = Decoded(result.bytes);
    // Upright: 600 × 800 in the middle, white at the sides, the black band along its top.
    EXPECT_TRUE(IsWhite(Pixel(square, 50, 400)));
    EXPECT_FALSE(IsWhite(Pixel(square, 400, 50)));
    EXPECT_LT(Pixel(square, 400, 50)[0], 40);
    EXPECT_GT(Pixel(square, 400, 400)[0], 40);
}

TEST(SquarePicture, NoiseStaysUnderTheByteLimit) {
    // Noise is what JPEG compresses worst.
    std::mt19937 random(7);
    std::vector<unsigned char> pixels(1000 * 1000 * 3);
    for (unsigned char& value : pixels)
        value = static_cast<unsigned char>(random());
    const vips::VImage noise = vips::VImage::new_from_memory(pixels.data(), pixels.size(), 1000,
                                                             1000, 3, VIPS_FORMAT_UCHAR);
    void* data = nullptr;
    std::size_t size = 0;
    noise.write_to_buffer(".png", &data, &size);
    const std::string png(static_cast<const char*>(data), size);
    g_free(data);
    const imaging::SquaredPicture result = SquarePicture(png, 1000);
    ASSERT_EQ(result.outcome, SquareOutcome::Squared);
    EXPECT_LT(result.bytes.size(), imaging::kMaxJpegBytes);
}
