/*
 * Tests the picture decoders on input built in memory. Writer functions, a fixed JPEG and the
 * helpers here produce the files, many of them from one picture formula with which the decoded
 * pixels are then compared. Other helpers forge headers that claim sizes the data does not have,
 * and the replaced operator new records the largest request while such a file is being refused.
 * The last test damages valid files with seeded random bytes and expects a result code or a
 * consistent picture.
 */
#include "platform/image_codec.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "platform/crt_random.h"
#include "platform/image_pixels.h"
#include "testing/image_writers.h"
#include "testing/temp_folder.h"

// The largest single allocation of this program while `watchingAllocations`
// is set: shows whether a decoder allocated for a picture it then refused.
namespace {
// Atomic, like the maximum below, because operator new can be called from any thread.
std::atomic<bool> watchingAllocations{false};
// A running maximum: it has to be set to 0 before each watched call, or an earlier one would show
// through.
std::atomic<std::size_t> largestAllocation{0};
}  // namespace

// The replacements pair malloc with free, which the compiler cannot see.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    // Records the size asked for before malloc is tried, so that a huge request shows even if it
    // fails.
    if (watchingAllocations.load(std::memory_order_relaxed) && size > largestAllocation.load())
        largestAllocation.store(size);
    // operator new must return a non-null pointer even for 0 bytes, which malloc(0) need not do.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
// The compiler may call this sized form instead of the plain one, so it has to release malloc's
// memory in the same way.
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {
using namespace platform;
using testing_support::Rgb;

// A 6 x 5 picture in which every pixel differs, so that flipped rows,
// swapped channels or a wrong stride all show.
constexpr int kW = 6, kH = 5;
// Each channel stays within a byte for this picture size: the last pixel, (5, 4), gets 210, 205
// and 255 - 150 - 80 = 25. A larger picture would wrap around.
Rgb colorAt(int x, int y) {
    return {static_cast<std::uint8_t>(40 * x + 10), static_cast<std::uint8_t>(50 * y + 5),
            static_cast<std::uint8_t>(255 - 30 * x - 20 * y)};
}
// At most 5 * 45 + 4 * 3 = 237, so that no pixel can be mistaken for the 255 expected of a file
// without alpha.
std::uint8_t alphaAt(int x, int y) {
    return static_cast<std::uint8_t>(x * 45 + y * 3);
}

// The same picture as JPEG, quality 100 without chroma subsampling.
const unsigned char kJpeg[] = {
    0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00,
    0x00, 0xff, 0xdb, 0x00, 0x43, 0x00, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0xff, 0xdb, 0x00, 0x43, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0xff, 0xc0, 0x00, 0x11, 0x08, 0x00, 0x05, 0x00, 0x06, 0x03, 0x01, 0x11, 0x00,
    0x02, 0x11, 0x01, 0x03, 0x11, 0x01, 0xff, 0xc4, 0x00, 0x14, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07, 0xff, 0xc4, 0x00, 0x20, 0x10, 0x00, 0x00, 0x02, 0x0b, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07, 0x01, 0x02, 0x03, 0x04, 0x09, 0x15,
    0x24, 0x44, 0x45, 0x51, 0x64, 0xff, 0xc4, 0x00, 0x15, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x08, 0xff, 0xc4, 0x00, 0x29, 0x11, 0x00, 0x00, 0x02, 0x06, 0x09,
    0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x04, 0x00, 0x03, 0x07, 0x09, 0x17, 0x45,
    0x08, 0x11, 0x23, 0x24, 0x31, 0x35, 0x41, 0x44, 0x53, 0x51, 0x61, 0x63, 0x64, 0xa1, 0xff, 0xda, 0x00, 0x0c, 0x03,
    0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3f, 0x00, 0x41, 0x21, 0x61, 0xb0, 0x43, 0x49, 0x13, 0x4d, 0x6c, 0xa6,
    0x31, 0xdb, 0x6c, 0xba, 0x04, 0xf0, 0xf3, 0x77, 0x91, 0x37, 0x68, 0x88, 0xae, 0xf1, 0x36, 0x32, 0x19, 0x99, 0x8e,
    0x23, 0x1e, 0xb8, 0x80, 0x63, 0xd1, 0x01, 0xd7, 0xf4, 0xd3, 0x6a, 0xd0, 0xe1, 0x65, 0xb4, 0xa4, 0xb6, 0xf9, 0x77,
    0x29, 0x7f, 0x17, 0x6f, 0xb5, 0x68, 0x9f, 0xff, 0xd9};

// Row by row from the top, red first, as makePng is given them: 90 bytes for the 30 pixels, or 120
// with alpha.
std::vector<std::uint8_t> rgbSamples(bool withAlpha) {
    std::vector<std::uint8_t> s;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            Rgb c = colorAt(x, y);
            s.insert(s.end(), {c.r, c.g, c.b});
            if (withAlpha) s.push_back(alphaAt(x, y));
        }
    return s;
}

// Leaves out the limits, so that decodeImage applies its default.
int decode(const std::string& bytes, PixelFormat format, Image* image) {
    return decodeImage(bytes.data(), bytes.size(), format, image);
}

// Compares every pixel with the formula: colours come in the order blue, green, red, grey is a
// weighted sum, and alpha is exact, with 255 where the file has none. A wrong size ends this
// function at the asserts, before any row is read, but not the test that called it.
void expectPicture(const Image& image, PixelFormat format, int tolerance, bool alphaKnown) {
    ASSERT_EQ(image.width, kW);
    ASSERT_EQ(image.height, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            Rgb c = colorAt(x, y);
            const std::uint8_t* p = image.row(y) + x * image.bytesPerPixel;
            SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
            if (format == PixelFormat::Bgr24) {
                EXPECT_NEAR(p[0], c.b, tolerance);
                EXPECT_NEAR(p[1], c.g, tolerance);
                EXPECT_NEAR(p[2], c.r, tolerance);
            } else if (format == PixelFormat::Gray8) {
                // The 500 rounds to nearest. Pixel (0, 0) has 10, 5 and 255: 2990 + 2935 + 29070 =
                // 34995, with 500 added 35495, which gives 35.
                EXPECT_NEAR(p[0], (c.r * 299 + c.g * 587 + c.b * 114 + 500) / 1000, tolerance);
            } else {
                EXPECT_EQ(p[0], alphaKnown ? alphaAt(x, y) : 255);
            }
        }
}

TEST(DecodeImage, PngAndJpegInEveryPixelFormat) {
    // The third argument is the PNG colour type: 2 is RGB, 6 is RGB with alpha; further down, 3 is
    // a palette and 0 is grey.
    std::string rgbPng = testing_support::makePng(kW, kH, 2, rgbSamples(false));
    std::string rgbaPng = testing_support::makePng(kW, kH, 6, rgbSamples(true));
    std::string jpeg(reinterpret_cast<const char*>(kJpeg), sizeof kJpeg);
    // The tolerance is 0 for PNG, which is lossless, while JPEG samples may be off by up to 6.
    struct Case {
        const char* name;
        const std::string* bytes;
        int tolerance;
        bool alpha;
    } cases[] = {{"png rgb", &rgbPng, 0, false}, {"png rgba", &rgbaPng, 0, true}, {"jpeg", &jpeg, 6, false}};
    for (const Case& c : cases)
        for (PixelFormat format : {PixelFormat::Bgr24, PixelFormat::Gray8, PixelFormat::Alpha8}) {
            SCOPED_TRACE(c.name);
            Image image;
            ASSERT_EQ(decode(*c.bytes, format, &image), kImageOk);
            EXPECT_EQ(image.bytesPerPixel, format == PixelFormat::Bgr24 ? 3 : 1);
            // Rows follow one another without padding: 18 bytes in Bgr24, 6 in the two formats of
            // one byte per pixel.
            EXPECT_EQ(image.stride, kW * image.bytesPerPixel);
            expectPicture(image, format, c.tolerance, c.alpha);
        }
}

TEST(DecodeImage, PaletteWithTransparencyAndGreyPng) {
    // A palette picture whose alpha lives in the palette, like the cloud texture.
    std::vector<Rgb> palette = {{0, 0, 0}, {255, 255, 255}, {90, 60, 30}};
    std::vector<std::uint8_t> alphas = {0, 255, 128};
    std::vector<std::uint8_t> indices;
    // Neighbours differ and each row is shifted by two, so all three palette entries occur in
    // every row.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) indices.push_back(static_cast<std::uint8_t>((x + 2 * y) % 3));
    std::string png = testing_support::makePng(kW, kH, 3, indices, palette, alphas);
    Image alpha, colour;
    ASSERT_EQ(decode(png, PixelFormat::Alpha8, &alpha), kImageOk);
    ASSERT_EQ(decode(png, PixelFormat::Bgr24, &colour), kImageOk);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            int i = (x + 2 * y) % 3;
            EXPECT_EQ(alpha.row(y)[x], alphas[i]);
            // Colour is compared only where the pixel is opaque; for the other entries the test
            // leaves open what colour comes out. Offset 2 is the red byte.
            if (alphas[i] == 255) {
                EXPECT_EQ(colour.row(y)[x * 3 + 2], palette[i].r);
            }
        }

    std::vector<std::uint8_t> greys;
    // The last value is 29 * 8 = 232, so all 30 fit a byte without wrapping.
    for (int i = 0; i < kW * kH; ++i) greys.push_back(static_cast<std::uint8_t>(i * 8));
    Image grey;
    ASSERT_EQ(decode(testing_support::makePng(kW, kH, 0, greys), PixelFormat::Gray8, &grey), kImageOk);
    // Running through the pixels with a single index works because the stride equals the width.
    for (int i = 0; i < kW * kH; ++i) EXPECT_EQ(grey.pixels[i], i * 8);
}

TEST(DecodeImage, DamagedAndForeignInputIsRefused) {
    std::string png = testing_support::makePng(kW, kH, 2, rgbSamples(false));
    std::string jpeg(reinterpret_cast<const char*>(kJpeg), sizeof kJpeg);
    Image image;
    EXPECT_NE(decode("", PixelFormat::Bgr24, &image), kImageOk);
    EXPECT_NE(decode("GIF89a", PixelFormat::Bgr24, &image), kImageOk);
    // Eight bytes are just the PNG signature, and 20 end between the width and the height in the
    // header.
    for (std::size_t cut : {std::size_t{8}, std::size_t{20}, png.size() / 2})
        EXPECT_NE(decode(png.substr(0, cut), PixelFormat::Bgr24, &image), kImageOk) << "png cut at " << cut;
    // At 30 the JPEG ends inside its first quantisation table, at 200 among the Huffman tables,
    // before any pixel data.
    for (std::size_t cut : {std::size_t{3}, std::size_t{30}, std::size_t{200}})
        EXPECT_NE(decode(jpeg.substr(0, cut), PixelFormat::Bgr24, &image), kImageOk) << "jpeg cut at " << cut;
    // A header that claims a huge picture is refused before anything is allocated.
    std::string huge = png;
    huge[16] = 0x7F;  // width 0x7F000006
    // The top byte of the height, which becomes 0x7F000005. The header's checksum no longer
    // matches either, so the check below asks for some refusal and not for a particular code.
    huge[20] = 0x7F;
    EXPECT_NE(decode(huge, PixelFormat::Bgr24, &image), kImageOk);
}

// The remainder keeps each index below colors, so a palette of that many entries covers them all.
std::vector<std::uint8_t> gifIndices(int colors) {
    std::vector<std::uint8_t> indices;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) indices.push_back(static_cast<std::uint8_t>((x * 7 + y * 3) % colors));
    return indices;
}

TEST(DecodeGif, EightBitPaletteIndicesInEveryLayout) {
    std::vector<Rgb> palette;
    for (int i = 0; i < 200; ++i)
        palette.push_back({static_cast<std::uint8_t>(i), 7, static_cast<std::uint8_t>(255 - i)});
    std::vector<std::uint8_t> indices;
    // The largest index is 5 * 30 + 4 * 5 = 170, within the 200 colours, and no two pixels of a
    // row share one.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) indices.push_back(static_cast<std::uint8_t>(x * 30 + y * 5));
    struct Case {
        bool interlaced, local;
    } cases[] = {{false, false}, {true, false}, {false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "interlaced " << c.interlaced << " local " << c.local);
        std::string gif = testing_support::makeGif(kW, kH, palette, indices, c.interlaced, c.local);
        IndexedImage image;
        ASSERT_EQ(decodeGif(gif.data(), gif.size(), &image), kImageOk);
        EXPECT_EQ(image.width, kW);
        EXPECT_EQ(image.height, kH);
        EXPECT_EQ(image.bitsPerPixel, 8);
        // The 200 colours come out as 256 entries, so that any 8-bit index can be looked up. Entry
        // 123 was written as 123, 7 and 255 - 123 = 132.
        ASSERT_EQ(image.palette.size(), 256u);
        EXPECT_EQ(image.palette[123].red, 123);
        EXPECT_EQ(image.palette[123].blue, 132);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) EXPECT_EQ(image.pixel(x, y), x * 30 + y * 5);
        // Outside the picture pixel answers -1, which cannot be an index. kW and kH are the first
        // positions beyond the edges.
        EXPECT_EQ(image.pixel(-1, 0), -1);
        EXPECT_EQ(image.pixel(kW, 0), -1);
        EXPECT_EQ(image.pixel(0, kH), -1);
    }
}

TEST(DecodeGif, TwoColoursGiveOneBitPerPixel) {
    // Wider than a byte, so that the packing across bytes shows.
    const int w = 13, h = 3;
    std::vector<std::uint8_t> indices;
    // The i / 5 term breaks the plain alternation of i * i: pixels 4 and 5 are both 0. Bits packed
    // in the wrong place would therefore show.
    for (int i = 0; i < w * h; ++i) indices.push_back(static_cast<std::uint8_t>((i * i + i / 5) % 2));
    std::string gif = testing_support::makeGif(w, h, {{10, 20, 30}, {200, 210, 220}}, indices);
    IndexedImage image;
    ASSERT_EQ(decodeGif(gif.data(), gif.size(), &image), kImageOk);
    EXPECT_EQ(image.bitsPerPixel, 1);
    // 13 pixels of one bit need two bytes; the rows are not padded to four.
    EXPECT_EQ(image.stride, 2);
    EXPECT_EQ(image.palette[1].green, 210);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) EXPECT_EQ(image.pixel(x, y), indices[y * w + x]) << x << "," << y;
}

TEST(DecodeGif, DamagedFilesFailCleanly) {
    std::vector<Rgb> palette(16, Rgb{1, 2, 3});
    std::string gif = testing_support::makeGif(kW, kH, palette, gifIndices(16));
    IndexedImage image;
    // Tries every third length from 0. The bound leaves at least three bytes missing, so cuts that
    // lose just the last one or two are not tested.
    for (std::size_t cut = 0; cut + 2 < gif.size(); cut += 3)
        EXPECT_NE(decodeGif(gif.data(), cut, &image), kImageOk) << "cut at " << cut;
    std::string png = testing_support::makePng(kW, kH, 2, rgbSamples(false));
    EXPECT_NE(decodeGif(png.data(), png.size(), &image), kImageOk);
    testing_support::TempFolder folder;
    // A file that cannot be read has its own code, apart from the codes for bad contents.
    EXPECT_EQ(loadGifFile(folder.file("missing.gif").c_str(), &image), kImageUnreadable);
    folder.write("a.gif", gif);
    ASSERT_EQ(loadGifFile(folder.file("a.gif").c_str(), &image), kImageOk);
    // 35 + 12 = 47, and 47 % 16 = 15.
    EXPECT_EQ(image.pixel(5, 4), (5 * 7 + 4 * 3) % 16);
}

// A GIF of a few dozen bytes that claims a logical screen and pictures of
// any size: two colours, each picture one LZW clear code and the end code.
std::string gifClaiming(int screenWidth, int screenHeight, const std::vector<std::pair<int, int>>& pictures) {
    std::string out = "GIF89a";
    // GIF stores numbers low byte first: 16384 is 0x4000 and becomes 00 40.
    auto u16 = [&](int v) {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>((v >> 8) & 0xFF);
    };
    u16(screenWidth);
    u16(screenHeight);
    // The flag 0x80 announces a global colour table of two entries, which the next line supplies
    // as black and white.
    out += std::string("\x80\0\0", 3);
    out += std::string("\0\0\0\xff\xff\xff", 6);
    // Each picture gets its own descriptor at position 0, 0, so its size can disagree with the
    // logical screen or with the other pictures.
    for (const auto& [width, height] : pictures) {
        out += ',';
        u16(0);
        u16(0);
        u16(width);
        u16(height);
        out += std::string("\0\x02\x01\x44\0", 5);  // no local table; code size 2; clear, end
    }
    out += ';';
    return out;
}

// The JPEG above with another size in its frame header.
std::string jpegClaiming(int width, int height) {
    std::string jpeg(reinterpret_cast<const char*>(kJpeg), sizeof kJpeg);
    // Behind the two marker bytes come two of length and one of precision, so the height starts at
    // 5 and the width at 7, both high byte first. A width of 700, 0x02BC, is written as 02 BC.
    std::size_t frame = jpeg.find("\xff\xc0");
    jpeg[frame + 5] = static_cast<char>(height >> 8);
    jpeg[frame + 6] = static_cast<char>(height & 0xFF);
    jpeg[frame + 7] = static_cast<char>(width >> 8);
    jpeg[frame + 8] = static_cast<char>(width & 0xFF);
    return jpeg;
}

// The CRC-32 that PNG uses, worked out bit by bit: it starts from all ones and is inverted at the
// end.
std::uint32_t crc32Of(const char* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        // Without the cast a negative char would be widened with ones and upset the upper 24 bits.
        crc ^= static_cast<std::uint8_t>(data[i]);
        // 0u - (crc & 1) is all ones when the low bit is set and 0 otherwise, so the polynomial is
        // mixed in without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// The 6 x 5 PNG with another size in its header (and the header's checksum
// made right again, so that only the size is wrong).
std::string pngClaiming(int width, int height) {
    std::string png = testing_support::makePng(kW, kH, 2, rgbSamples(false));
    // PNG numbers are stored high byte first, so the shifts run 24, 16, 8, 0.
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) png[at + i] = static_cast<char>(v >> (24 - 8 * i));
    };
    put32(16, static_cast<std::uint32_t>(width));
    put32(20, static_cast<std::uint32_t>(height));
    // The checksum covers the chunk type and its 13 data bytes, 17 from offset 12, and sits right
    // behind them at 12 + 17 = 29. It has to be computed after both sizes are in place.
    put32(29, crc32Of(png.data() + 12, 17));
    return png;
}

// Pictures beyond the caller's limit are refused from their headers: no
// allocation anywhere near their size, whatever the file claims.
TEST(ImageLimits, PicturesBeyondTheCallersLimitAreRefusedBeforeAnyAllocation) {
    const ImageLimits composite{8192, 8192}, tile{540, 540};
    // The cases one pixel over, such as 8193 or 541, pin the limit down exactly. Those with a
    // logical screen of 0 x 0 show that picture sizes count by themselves, and one GIF hides its
    // huge picture behind a small first one.
    struct Case {
        const char* what;
        std::string bytes;
        bool gif;
        ImageLimits limits;
    } cases[] = {
        {"GIF 16384 x 16384", gifClaiming(16384, 16384, {{16384, 16384}}), true, composite},
        {"GIF 10240 x 15360", gifClaiming(10240, 15360, {{10240, 15360}}), true, composite},
        {"GIF one pixel too wide", gifClaiming(0, 0, {{8193, 1}}), true, composite},
        {"GIF one pixel too tall", gifClaiming(0, 0, {{1, 8193}}), true, composite},
        {"GIF small first picture, huge second", gifClaiming(8, 8, {{8, 8}, {16000, 16000}}), true, composite},
        {"GIF huge logical screen", gifClaiming(65535, 65535, {{8, 8}}), true, composite},
        {"GIF 65535 x 65535 without a limit", gifClaiming(65535, 65535, {{65535, 65535}}), true, ImageLimits{}},
        {"PNG tile 16384 x 16384", pngClaiming(16384, 16384), false, tile},
        {"PNG tile 541 x 540", pngClaiming(541, 540), false, tile},
        {"JPEG tile 16384 x 16384", jpegClaiming(16384, 16384), false, tile},
        {"JPEG tile 540 x 541", jpegClaiming(540, 541), false, tile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IndexedImage indexed;
        Image image;
        largestAllocation.store(0);
        // The input was built beforehand and only the decoder runs until the flag is cleared, so
        // the recorded maximum is the decoder's own. gtest's allocations in the checks below do
        // not count.
        watchingAllocations.store(true);
        int result = c.gif ? decodeGif(c.bytes.data(), c.bytes.size(), &indexed, c.limits)
                           : decodeImage(c.bytes.data(), c.bytes.size(), PixelFormat::Bgr24, &image, c.limits);
        watchingAllocations.store(false);
        EXPECT_EQ(result, kImageTooLarge);
        // The bound is 1 MiB; a picture of 16384 x 16384 would take 268435456 bytes even at one
        // byte per pixel.
        EXPECT_LT(largestAllocation.load(), std::size_t{1} << 20);
    }
}

TEST(ImageLimits, HeadersTellTheDeclaredSizeWithoutDecoding) {
    // The cut at 40 falls inside the first quantisation table, before the frame header that holds
    // the size.
    struct Case {
        const char* what;
        std::string bytes;
        bool found;
        std::int64_t width, height;
    } cases[] = {
        {"PNG", pngClaiming(16384, 9000), true, 16384, 9000},
        {"JPEG", jpegClaiming(700, 540), true, 700, 540},
        {"JPEG cut before its frame", jpegClaiming(700, 540).substr(0, 40), false, 0, 0},
        {"not an image", "GIF89a and so on", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::int64_t width = 0, height = 0;
        EXPECT_EQ(image_detail::declaredSize(c.bytes.data(), c.bytes.size(), &width, &height), c.found);
        // When no size is found, what the outputs hold is left open.
        if (c.found) {
            EXPECT_EQ(width, c.width);
            EXPECT_EQ(height, c.height);
        }
    }
}

TEST(ImageLimits, PicturesWithinTheLimitStillDecode) {
    std::vector<Rgb> palette(16, Rgb{1, 2, 3});
    std::string gif = testing_support::makeGif(kW, kH, palette, gifIndices(16));
    IndexedImage indexed;
    // The limit is inclusive: 6 x 5 just passes, and one pixel less in either direction is enough
    // for a refusal.
    EXPECT_EQ(decodeGif(gif.data(), gif.size(), &indexed, ImageLimits{kW, kH}), kImageOk);
    EXPECT_EQ(decodeGif(gif.data(), gif.size(), &indexed, ImageLimits{kW - 1, kH}), kImageTooLarge);
    EXPECT_EQ(decodeGif(gif.data(), gif.size(), &indexed, ImageLimits{kW, kH - 1}), kImageTooLarge);
    Image image;
    std::string png = testing_support::makePng(kW, kH, 2, rgbSamples(false));
    std::string jpeg(reinterpret_cast<const char*>(kJpeg), sizeof kJpeg);
    for (const std::string* bytes : {&png, &jpeg}) {
        EXPECT_EQ(decodeImage(bytes->data(), bytes->size(), PixelFormat::Gray8, &image, ImageLimits{kW, kH}), kImageOk);
        EXPECT_EQ(decodeImage(bytes->data(), bytes->size(), PixelFormat::Gray8, &image, ImageLimits{kW, kH - 1}),
                  kImageTooLarge);
    }
    // A picture that claims a size within the limit but carries no pixels
    // is damaged, not too large.
    std::string empty = gifClaiming(0, 0, {{8192, 4096}});
    // A width of 8192 still meets the limit, so the refusal has to come from the data.
    EXPECT_EQ(decodeGif(empty.data(), empty.size(), &indexed, ImageLimits{8192, 8192}), kImageCorrupt);
    testing_support::TempFolder folder;
    // The limit has to reach the decoder through the file loader as well.
    folder.write("huge.gif", gifClaiming(16384, 16384, {{16384, 16384}}));
    EXPECT_EQ(loadGifFile(folder.file("huge.gif").c_str(), &indexed, ImageLimits{8192, 8192}), kImageTooLarge);
}

// A 24-bit BMP as the renderer writes it: bottom-up, rows padded to 4 bytes.
std::string makeBmp(int width, int height, bool topDown) {
    // Rounds up to a multiple of 4: six pixels take 18 bytes, and (18 + 3) & ~3 gives 20.
    int rowBytes = (width * 3 + 3) & ~3;
    // 14 bytes of file header and 40 of picture header make 54. Fields not set below stay 0, and
    // so does the row padding.
    std::string b(54 + rowBytes * height, '\0');
    // Low byte first, the opposite of the PNG helper above.
    auto put32 = [&](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, static_cast<std::uint32_t>(b.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    // A negative height marks rows stored top first. The cast keeps the bit pattern, so -5 is
    // written as 0xFFFFFFFB.
    put32(22, static_cast<std::uint32_t>(topDown ? -height : height));
    b[26] = 1;
    b[28] = 24;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            Rgb c = colorAt(x, y);
            // Bottom-up, the top row comes last in the file: for a height of 5, row 0 starts at 54
            // + 4 * 20 = 134.
            int at = 54 + (topDown ? y : height - 1 - y) * rowBytes + x * 3;
            b[at] = static_cast<char>(c.b);
            b[at + 1] = static_cast<char>(c.g);
            b[at + 2] = static_cast<char>(c.r);
        }
    return b;
}

TEST(DecodeBmp, BottomUpAndTopDownRowsComeOutTopFirst) {
    for (bool topDown : {false, true}) {
        std::string bmp = makeBmp(kW, kH, topDown);
        Image image;
        ASSERT_EQ(decodeBmp(bmp.data(), bmp.size(), &image), kImageOk);
        expectPicture(image, PixelFormat::Bgr24, 0, false);
    }
    testing_support::TempFolder folder;
    folder.write("a.bmp", makeBmp(kW, kH, false));
    Image image;
    ASSERT_EQ(loadBmpFile(folder.file("a.bmp").c_str(), &image), kImageOk);
    expectPicture(image, PixelFormat::Bgr24, 0, false);
    EXPECT_EQ(loadBmpFile(folder.file("none.bmp").c_str(), &image), kImageUnreadable);
}

TEST(DecodeBmp, ShortOrForeignFilesAreRefused) {
    std::string bmp = makeBmp(kW, kH, false);
    Image image;
    // The byte cut off is only padding of the last row, yet the file counts as short.
    EXPECT_EQ(decodeBmp(bmp.data(), bmp.size() - 1, &image), kImageCorrupt);
    // One byte less than the two headers take together.
    EXPECT_EQ(decodeBmp(bmp.data(), 53, &image), kImageCorrupt);
    std::string eightBit = bmp;
    // Byte 28 holds the bits per pixel. The file is sound but of a kind not handled, hence a code
    // other than corrupt.
    eightBit[28] = 8;
    EXPECT_EQ(decodeBmp(eightBit.data(), eightBit.size(), &image), kImageUnsupported);
    std::string farOffset = bmp;
    // The top byte of the offset stored at 10, which turns 54 into 0x10000036.
    farOffset[13] = 0x10;  // pixels said to start beyond the file
    EXPECT_EQ(decodeBmp(farOffset.data(), farOffset.size(), &image), kImageCorrupt);
    std::string huge = bmp;
    // The width becomes 0x7F000006; three times that no longer fits 32 bits, so the row size must
    // not be computed in an int.
    huge[21] = 0x7F;  // width near 2^31
    EXPECT_NE(decodeBmp(huge.data(), huge.size(), &image), kImageOk);
}

}  // namespace

namespace {

// Damaged files are untrusted input: random byte changes must give a code
// or a picture, never a crash or a read outside the bytes (the sanitizer
// build watches the latter).
TEST(ImageDecoders, RandomlyDamagedInputNeverCrashes) {
    std::vector<Rgb> palette(40, Rgb{9, 8, 7});
    std::vector<std::uint8_t> indices(kW * kH);
    // Starts with indices that all lie within the 40 colours, so the GIFs are valid before the
    // damage.
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint8_t>(i % 40);
    const std::string originals[] = {
        testing_support::makeGif(kW, kH, palette, indices),
        testing_support::makeGif(kW, kH, palette, indices, true, true),
        testing_support::makePng(kW, kH, 2, rgbSamples(false)),
        std::string(reinterpret_cast<const char*>(kJpeg), sizeof kJpeg),
        makeBmp(kW, kH, false),
    };
    // A fixed seed repeats the same damage in every run, so that a failure can be reproduced.
    platform::CrtRandom random(7);
    int decoded = 0;
    for (const std::string& original : originals)
        for (int round = 0; round < 300; ++round) {
            std::string bytes = original;
            // One to four bytes change. A place can be hit twice or receive its old value, so some
            // rounds alter less than that.
            int changes = 1 + random.next() % 4;
            for (int c = 0; c < changes; ++c)
                bytes[static_cast<size_t>(random.next()) % bytes.size()] = static_cast<char>(random.next() & 0xFF);
            IndexedImage indexed;
            Image image;
            // Each damaged file goes to all three decoders whatever its kind, so each of them also
            // meets foreign formats.
            if (decodeGif(bytes.data(), bytes.size(), &indexed) == kImageOk) {
                ++decoded;
                // Every stored index must name a palette entry.
                for (int y = 0; y < indexed.height; ++y)
                    for (int x = 0; x < indexed.width; ++x) ASSERT_LT(indexed.pixel(x, y), 256);
                ASSERT_EQ(indexed.palette.size(), 256u);
            }
            if (decodeImage(bytes.data(), bytes.size(), PixelFormat::Bgr24, &image) == kImageOk) {
                ++decoded;
                // The buffer must match the size the picture reports, three bytes per pixel
                // without padding, or later readers would run past its end.
                ASSERT_EQ(image.pixels.size(), static_cast<size_t>(image.width) * image.height * 3);
            }
            if (decodeBmp(bytes.data(), bytes.size(), &image) == kImageOk) ++decoded;
        }
    // If every input were refused, the checks inside the loop would never have run and the test
    // would prove little.
    EXPECT_GT(decoded, 0);
}

}  // namespace
