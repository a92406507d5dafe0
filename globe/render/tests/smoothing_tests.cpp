/*
 * Compares smoothImage, which rewrites a BMP file in place, with a plain reference kernel that
 * works on bytes in memory. A test writes noise to a temporary folder, smooths the file, reads it
 * back and compares whole strings, so header and row padding are covered too. The smoothness s
 * becomes a centre weight of 10 - 0.09 * s against four neighbours of weight 1. Further tests
 * cover aborting, error codes, clamped reads and two passes running at once.
 */
#include "globe/render/smoothing.h"

#include <gtest/gtest.h>

#include <thread>

#include "globe/engine/bmp_header.h"
#include "globe/render/tests/render_fixture.h"
#include "platform/crt_random.h"
#include "platform/file.h"

using namespace render_testing;
using testing_support::TempFolder;

namespace {

// A width x height BMP of pseudo-random pixels, as bytes.
std::string noiseBmp(int width, int height, std::uint32_t seed) {
    std::uint8_t header[kBmpHeaderSize];
    fillBmpHeader(header, width, height);
    std::string bytes(reinterpret_cast<const char*>(header), kBmpHeaderSize);
    // The fixed seed gives the same picture on each run, so a failure can be repeated.
    platform::CrtRandom random(seed);
    for (int row = 0; row < height; ++row) {
        // Rows are padded to a multiple of 4 bytes: a width of 7 has 21 colour bytes and 3 zeros.
        for (int i = 0; i < bmpRowSize(width); ++i)
            bytes.push_back(i < 3 * width ? static_cast<char>(random.next() & 0xFF) : 0);
    }
    return bytes;
}

// The kernel worked directly on the byte string: the expected result.
std::string smoothedCopy(const std::string& bmp, int width, int height, double k) {
    // Starting from a copy keeps header and padding. The kernel reads from bmp and writes to out,
    // so no smoothed pixel feeds into its neighbours.
    std::string out = bmp;
    auto at = [&](int x, int y, int c) {
        // Outside the picture the nearest edge pixel counts again; the corner (0, 0) therefore
        // serves as its own left and upper neighbour.
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        return static_cast<std::uint8_t>(bmp[kBmpHeaderSize + 3 * x + y * bmpRowSize(width) + c]);
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                // The quotient is cut, not rounded. With k = 7.3, a centre of 100 and neighbours
                // 10, 20, 30 and 40, the sum is 830, and 830 / 11.3 = 73.45 is stored as 73.
                double sum = at(x, y - 1, c) + at(x - 1, y, c) + at(x + 1, y, c) + at(x, y + 1, c) + k * at(x, y, c);
                out[kBmpHeaderSize + 3 * x + y * bmpRowSize(width) + c] =
                    static_cast<char>(static_cast<int>(sum / (k + 4)));
            }
    return out;
}

// All four neighbours clamp to the pixel itself, so the sum is (k + 4) times its colour and the
// division gives the colour back.
TEST(Smoothing, AOnePixelImageKeepsItsColourForAnySmoothness) {
    TempFolder folder;
    std::string bmp = noiseBmp(1, 1, 7);
    for (int s : {1, 30, 100}) {
        folder.write("one.bmp", bmp);
        std::atomic<std::int32_t> abortFlag{0};
        EXPECT_EQ(smoothImage(folder.file("one.bmp").c_str(), s, nullptr, &abortFlag), 0);
        EXPECT_EQ(folder.read("one.bmp"), bmp) << s;
    }
}

TEST(Smoothing, Smoothness100IsThePlainFivePointMean) {
    TempFolder folder;
    std::string bmp = noiseBmp(7, 5, 3);
    folder.write("noise.bmp", bmp);
    std::atomic<std::int32_t> abortFlag{0};
    EXPECT_EQ(smoothImage(folder.file("noise.bmp").c_str(), 100, nullptr, &abortFlag), 0);
    std::string got = folder.read("noise.bmp");
    EXPECT_EQ(got, smoothedCopy(bmp, 7, 5, 1.0));
    // The centre of a 3 x 3 block by hand.
    auto byte = [&](const std::string& s, int x, int y) {
        return static_cast<int>(static_cast<std::uint8_t>(s[kBmpHeaderSize + 3 * x + y * bmpRowSize(7)]));
    };
    // Integer division cuts the fraction just as the kernel does; this checks the first colour
    // byte of pixel (3, 2) independently of smoothedCopy.
    int mean = (byte(bmp, 3, 1) + byte(bmp, 2, 2) + byte(bmp, 3, 2) + byte(bmp, 4, 2) + byte(bmp, 3, 3)) / 5;
    EXPECT_EQ(byte(got, 3, 2), mean);
    // The scratch file has to be gone once the pass has ended.
    EXPECT_FALSE(platform::fileExists((platform::temporaryFolder() + scratchFileName(0)).c_str()));
}

TEST(Smoothing, DefaultSmoothnessWeighsTheCentre7Point3) {
    TempFolder folder;
    std::string bmp = noiseBmp(13, 4, 11);
    folder.write("noise.bmp", bmp);
    EXPECT_EQ(smoothImage(folder.file("noise.bmp").c_str(), 30, nullptr, nullptr), 0);
    EXPECT_EQ(folder.read("noise.bmp"), smoothedCopy(bmp, 13, 4, 10 - 0.09 * 30));
}

TEST(Smoothing, ZeroSmoothnessLeavesTheFileAlone) {
    TempFolder folder;
    std::string bmp = noiseBmp(5, 5, 1);
    folder.write("noise.bmp", bmp);
    // Zero needs a case of its own: the weight formula would give 10, which still blurs.
    EXPECT_EQ(smoothImage(folder.file("noise.bmp").c_str(), 0, nullptr, nullptr), 0);
    EXPECT_EQ(folder.read("noise.bmp"), bmp);
}

TEST(Smoothing, AbortStopsAfterThePixelAndReturnsZero) {
    TempFolder folder;
    std::string bmp = noiseBmp(6, 6, 5);
    folder.write("noise.bmp", bmp);
    // Raised before the call, yet one pixel is smoothed, since the flag is looked at after a pixel
    // is done.
    std::atomic<std::int32_t> abortFlag{1};
    EXPECT_EQ(smoothImage(folder.file("noise.bmp").c_str(), 100, nullptr, &abortFlag), 0);
    std::string got = folder.read("noise.bmp");
    std::string full = smoothedCopy(bmp, 6, 6, 1.0);
    EXPECT_EQ(got.substr(0, kBmpHeaderSize + 3), full.substr(0, kBmpHeaderSize + 3));  // the first pixel
    EXPECT_EQ(got.substr(kBmpHeaderSize + 3), bmp.substr(kBmpHeaderSize + 3));         // nothing after it
}

TEST(Smoothing, ReportsMissingAndBrokenFiles) {
    TempFolder folder;
    EXPECT_EQ(smoothImage(folder.file("none.bmp").c_str(), 30, nullptr, nullptr), SMOOTH_COPY);
    // Has the BM signature but just 16 bytes, too few for the headers.
    folder.write("short.bmp", "BM not a picture");
    EXPECT_EQ(smoothImage(folder.file("short.bmp").c_str(), 30, nullptr, nullptr), SMOOTH_HEADERS);
    // A header that promises more rows than the file has.
    std::string cut = noiseBmp(8, 8, 2);
    // A row of 8 pixels takes 24 bytes, so the last row lacks 10 of its 24.
    folder.write("cut.bmp", cut.substr(0, cut.size() - 10));
    EXPECT_EQ(smoothImage(folder.file("cut.bmp").c_str(), 30, nullptr, nullptr), SMOOTH_HEADERS);
}

TEST(Smoothing, ReadClampedPixelHoldsCoordinatesInside) {
    TempFolder folder;
    std::string bmp = noiseBmp(3, 2, 9);
    folder.write("p.bmp", bmp);
    BufferedFile file;
    ASSERT_EQ(file.openFile(folder.file("p.bmp").c_str(), false, 100), 0);
    std::uint8_t pixel[3];
    ASSERT_EQ(readClampedPixel(file, -5, 9, 3, 2, pixel), 0);  // clamps to (0, 1)
    // Three pixels take 9 bytes, padded to 12, so row 1 begins at offset 12. Below, the last byte
    // of pixel (2, 0) is at 3 * 2 + 2 = 8.
    EXPECT_EQ(pixel[0], static_cast<std::uint8_t>(bmp[kBmpHeaderSize + 12]));
    ASSERT_EQ(readClampedPixel(file, 7, -1, 3, 2, pixel), 0);  // clamps to (2, 0)
    EXPECT_EQ(pixel[2], static_cast<std::uint8_t>(bmp[kBmpHeaderSize + 8]));
    // A picture size larger than the file: the read fails with 46.
    EXPECT_EQ(readClampedPixel(file, 0, 50, 3, 100, pixel), kPixelReadFailed);
}

TEST(Smoothing, TwoPassesAtOnceUseTheirOwnScratchFiles) {
    TempFolder folder;
    // Different seeds make a mix-up of scratch files visible, and 30,000 pixels each make it
    // likely that the passes overlap.
    std::string a = noiseBmp(200, 150, 21);
    std::string b = noiseBmp(200, 150, 22);
    folder.write("a.bmp", a);
    folder.write("b.bmp", b);
    int resultA = -1, resultB = -1;
    std::thread first([&] { resultA = smoothImage(folder.file("a.bmp").c_str(), 100, nullptr, nullptr); });
    std::thread second([&] { resultB = smoothImage(folder.file("b.bmp").c_str(), 100, nullptr, nullptr); });
    // Both threads must have ended before the results and files are read.
    first.join();
    second.join();
    EXPECT_EQ(resultA, 0);
    EXPECT_EQ(resultB, 0);
    EXPECT_EQ(folder.read("a.bmp"), smoothedCopy(a, 200, 150, 1.0));
    EXPECT_EQ(folder.read("b.bmp"), smoothedCopy(b, 200, 150, 1.0));
    EXPECT_STREQ(scratchFileName(0), "OCAAIMAG.TMP");
    EXPECT_STRNE(scratchFileName(1), scratchFileName(0));
}

}  // namespace
