#include "imaging/ImagingRuntime.h"

#include <vips/vips.h>

#include <gtest/gtest.h>

// The library's optional modules would map ImageMagick, poppler, openslide, libheif and libjxl
// into the process for loaders that the program never uses.
TEST(ImagingRuntime, TheLibrarysOptionalModulesStayOut) {
    ASSERT_TRUE(imaging::StartImaging());
    EXPECT_NE(vips_type_find("VipsOperation", "jpegload_buffer"), 0u);
    EXPECT_NE(vips_type_find("VipsOperation", "pngload_buffer"), 0u);
    EXPECT_NE(vips_type_find("VipsOperation", "gifload_buffer"), 0u);
    for (const char* fromModule : {"magickload_buffer", "pdfload_buffer", "heifload_buffer",
                                   "jxlload_buffer", "openslideload"})
        EXPECT_EQ(vips_type_find("VipsOperation", fromModule), 0u) << fromModule;
}
