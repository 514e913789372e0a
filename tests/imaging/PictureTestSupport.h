#pragma once
// Pictures for the picture tests: the simulator's sample pictures, and pictures decoded again so
// that a test can look at their pixels.

#include "simulator/SamplePictures.h"

#include <vips/vips8>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace imaging_test {

inline std::string Sample(const std::string& name) {
    auto picture = simulator::SamplePicture(name);
    EXPECT_TRUE(picture.has_value()) << name;
    return picture.value_or(std::string());
}

inline vips::VImage Decoded(const std::string& bytes) {
    return vips::VImage::new_from_buffer(bytes.data(), bytes.size(), "").copy_memory();
}

// The pixel at (x, y) as its bands.
inline std::vector<double> Pixel(const vips::VImage& image, int x, int y) {
    return const_cast<vips::VImage&>(image).getpoint(x, y);
}

inline bool IsWhite(const std::vector<double>& pixel) {
    for (double band : pixel)
        if (band < 245)
            return false;
    return true;
}

// A JPEG whose header claims width × height, whatever its data: the frame header's sizes are
// rewritten.
inline std::string ClaimingSize(std::string jpeg, int width, int height) {
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
        const auto marker = static_cast<unsigned char>(jpeg[i + 1]);
        if (static_cast<unsigned char>(jpeg[i]) == 0xFF && (marker == 0xC0 || marker == 0xC2)) {
            jpeg[i + 5] = static_cast<char>(height >> 8);
            jpeg[i + 6] = static_cast<char>(height & 0xFF);
            jpeg[i + 7] = static_cast<char>(width >> 8);
            jpeg[i + 8] = static_cast<char>(width & 0xFF);
            return jpeg;
        }
    }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

} // namespace imaging_test
