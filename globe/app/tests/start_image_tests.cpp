/*
 * Checks the picture that writeStartImage draws and saves as a BMP file for both outputs. The
 * tests set the output size in the global app, call the function and read the files back from a
 * temporary folder, either through the Image helper, which gives access to single pixels, or as
 * plain bytes. The fixture points the image paths into that folder and restores app afterwards.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "globe/app/app_state.h"
#include "globe/app/start_image.h"
#include "globe/engine/bmp_header.h"
#include "testing/temp_folder.h"

namespace {

struct Image {
    std::int32_t width = 0, height = 0;
    std::string bytes;
    // {red, green, blue}, y = 0 at the top.
    std::array<int, 3> at(int x, int y) const {
        // Rows are stored from the bottom up and pixels as blue, green, red. In an image 480 high,
        // y = 0 is thus the last row of the file, 479 rows after the header, and the three bytes
        // are returned in reverse.
        std::size_t p = kBmpHeaderSize + 3 * static_cast<std::size_t>(x) +
                        static_cast<std::size_t>(height - 1 - y) * bmpRowSize(width);
        return {std::uint8_t(bytes[p + 2]), std::uint8_t(bytes[p + 1]), std::uint8_t(bytes[p])};
    }
};

class StartImage : public ::testing::Test {
protected:
    void SetUp() override {
        saved = app;
        app.wallpaperImagePath = folder.file("Orbiscape.bmp");
        app.screenSaverImagePath = folder.file("OCScrsvr.bmp");
    }
    void TearDown() override { app = saved; }
    // The parser gets the real file size along with the header and fills in the width and height
    // that at needs to find a pixel.
    Image load(const std::string& name) {
        Image image;
        image.bytes = folder.read(name);
        std::uint8_t header[kBmpHeaderSize];
        EXPECT_GE(image.bytes.size(), sizeof header);
        std::memcpy(header, image.bytes.data(), sizeof header);
        EXPECT_TRUE(parseBmpHeader(header, static_cast<std::int64_t>(image.bytes.size()), image.width, image.height));
        return image;
    }
    testing_support::TempFolder folder;
    AppState saved;
};

TEST_F(StartImage, GreyProductNameCentredOnBlack) {
    app.outputWidth = 642;  // a row that needs padding
    app.outputHeight = 480;
    ASSERT_EQ(writeStartImage(), 0);
    Image image = load("Orbiscape.bmp");
    ASSERT_EQ(image.width, 642);
    ASSERT_EQ(image.height, 480);
    // A row of 642 pixels takes 1926 bytes and is padded to 1928, the next multiple of four; the
    // 54 bytes are the header.
    EXPECT_EQ(image.bytes.size(), 54u + 480u * 1928u);

    // The box starts inside out, so the first pixel that is not black sets all four edges. If
    // nothing was drawn, the count of grey pixels stays 0 and the check after the loop stops the
    // test.
    int left = image.width, right = -1, top = image.height, bottom = -1, grey = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            auto c = image.at(x, y);
            ASSERT_EQ(c[0], c[1]) << x << "," << y;  // grey shades only
            ASSERT_EQ(c[1], c[2]);
            ASSERT_LE(c[0], 144);
            if (c[0] == 0) continue;
            // Counts only the full text colour; darker shades from smoothed edges still widen the
            // box.
            grey += c[0] == 144;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    ASSERT_GT(grey, 500) << "the text is drawn in RGB(144, 144, 144)";
    // Centred both ways (glyph side bearings and the baseline allow a little).
    EXPECT_NEAR((left + right) / 2.0, 321, 12);
    EXPECT_NEAR((top + bottom) / 2.0, 240, 14);
    // One line, about outputHeight/12 points high: 40 pt at 96 dpi is 53 px.
    EXPECT_GT(bottom - top, 25);
    EXPECT_LT(bottom - top, 80);
    EXPECT_GT(right - left, 3 * (bottom - top));
    EXPECT_EQ(folder.read("OCScrsvr.bmp"), image.bytes);
}

TEST_F(StartImage, ReplacesAnOlderLargerImage) {
    // The new file has only 15054 bytes, so the size check fails if the old content is overwritten
    // without being cut off.
    folder.write("Orbiscape.bmp", std::string(2000000, 'x'));
    app.outputWidth = 100;
    app.outputHeight = 50;
    ASSERT_EQ(writeStartImage(), 0);
    EXPECT_EQ(load("Orbiscape.bmp").bytes.size(), 54u + 50u * 300u);
}

TEST_F(StartImage, ReportsAnImageThatCannotBeWritten) {
    app.outputWidth = 64;
    app.outputHeight = 48;
    app.wallpaperImagePath = folder.file("no-such-folder\\Orbiscape.bmp");
    EXPECT_EQ(writeStartImage(), START_IMAGE_OPEN);
    // The path is still the bad one, so getting the section code shows that the bitmap is made
    // before the file is opened.
    app.outputWidth = 0;
    EXPECT_EQ(writeStartImage(), START_IMAGE_SECTION);
}

TEST_F(StartImage, ShowOldKeepsAnExistingWallpaper) {
    app.outputWidth = 64;
    app.outputHeight = 48;
    // This is not a valid bitmap, so the file is kept without its content being checked.
    folder.write("Orbiscape.bmp", "the old one");
    app.options.showOld = 1;
    EXPECT_EQ(writeStartImageIfNeeded(), 0);
    EXPECT_EQ(folder.read("Orbiscape.bmp"), "the old one");
    app.options.showOld = 0;
    EXPECT_EQ(writeStartImageIfNeeded(), 0);
    EXPECT_NE(folder.read("Orbiscape.bmp"), "the old one");
}

}  // namespace
