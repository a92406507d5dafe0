/*
 * Checks where a city lands on a flat map or a globe, and what drawing its label changes in a
 * picture file. The projection tests call projectCityPoint directly. The drawing tests share a
 * fixture that holds the city tables: they write a plain BMP made by plainBmp, call draw, read the
 * file back and look at single pixels through pixelAt. Every view starts from flatView, so a
 * change there moves the numbers expected throughout.
 */
#include "globe/cities/city_overlay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "globe/cities/tests/city_fixture.h"

using testing_support::CityTables;

namespace {

// Radians per degree: projectCityPoint and the view's centre take radians, while the city table is
// in degrees.
constexpr double kDeg = 0.017453292519943295;
constexpr ColourRef kBox = makeColourRef(0, 0, 200);
constexpr ColourRef kText = makeColourRef(255, 255, 0);
constexpr ColourRef kRed = makeColourRef(255, 0, 0);
constexpr ColourRef kBlack = 0;

const char* const kCountries = "1;Testland;0;0\n";
// A city on the equator and the prime meridian, one in the far east, one far west.
const char* const kCities =
    "1;Nullpoint;1;0;0\n"
    "2;Eastend;1;170;10\n"
    "3;Westend;1;-170;-10\n"
    "4;Corner;1;178;-89\n"
    "5;Wide label with a very long name indeed;1;-90;45\n";

// A flat map view of a 360 x 180 map shown 1:1 on a 360 x 180 picture.
ViewSettings flatView() {
    // Value-initialised, so settings not named here are zero. cityCount is one of them: a view has
    // no cities until withCities adds them.
    ViewSettings v{};
    v.projection = PROJECTION_MAP;
    v.mapWidth = 360;
    v.mapHeight = 180;
    v.outputWidth = 360;
    v.outputHeight = 180;
    // Right and bottom are inclusive here and in screenRect but exclusive in clipRect: 0 to 359
    // and 0 to 360 both mean 360 columns.
    v.mapRect = {0, 0, 359, 179};
    v.screenRect = {0, 0, 359, 179};
    v.clipRect = {0, 0, 360, 180};
    v.cities = 1;
    v.cityTextColour = kText;
    v.cityBoxColour = kBox;
    v.cityTextSize = 12;
    v.cityBoxOpacity = 100;
    v.cityLabelContent = CITY_LABEL_NAME;
    return v;
}

// Angles are in radians. The odd size gives the picture a middle pixel: centre and radius are both
// 100.5, and the centre truncates to pixel 100.
ViewSettings globeView(double centreLongitude, double centreLatitude) {
    ViewSettings v = flatView();
    v.projection = PROJECTION_GLOBE;
    v.outputWidth = 201;
    v.outputHeight = 201;
    v.screenRect = {0, 0, 200, 200};
    v.clipRect = {0, 0, 201, 201};
    v.viewLongitude = centreLongitude;
    v.viewLatitude = centreLatitude;
    return v;
}

// Changes its own copy of the view. The list replaces earlier cities, must fit into cityList, and
// keeps its order, which decides what draw returns.
ViewSettings withCities(ViewSettings v, std::initializer_list<std::uint16_t> numbers) {
    v.cityCount = 0;
    for (std::uint16_t n : numbers) v.cityList[v.cityCount++] = n;
    return v;
}

// A width x height picture of one colour whose row padding holds 0xEE.
std::string plainBmp(int width, int height, ColourRef colour) {
    // BMP rows are padded to a multiple of four bytes: 357 pixels take 1071 bytes and become 1072,
    // while 360 pixels take 1080 and need no padding.
    const int rowSize = ((width * 24 + 31) / 32) * 4;
    std::string bytes(54 + static_cast<std::size_t>(rowSize) * height, '\xEE');
    auto put32 = [&](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
    };
    std::memset(&bytes[0], 0, 54);
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, static_cast<std::uint32_t>(bytes.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    // A positive height means that rows are stored from the bottom up, which pixelAt relies on.
    put32(22, static_cast<std::uint32_t>(height));
    bytes[26] = 1;
    bytes[28] = 24;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::size_t at = 54 + static_cast<std::size_t>(rowSize) * y + 3 * x;
            // A ColourRef keeps red in its low byte and blue in bits 16 to 23; a BMP pixel is
            // stored as blue, green, red.
            bytes[at] = static_cast<char>(colour >> 16);
            bytes[at + 1] = static_cast<char>(colour >> 8);
            bytes[at + 2] = static_cast<char>(colour);
        }
    return bytes;
}

// Counts y from the top, so in a picture 180 high y = 0 reads stored row 179. The caller must keep
// the point inside the picture.
ColourRef pixelAt(const std::string& bmp, int x, int y) {
    std::int32_t width, height;
    std::memcpy(&width, &bmp[18], 4);
    std::memcpy(&height, &bmp[22], 4);
    const int rowSize = ((width * 24 + 31) / 32) * 4;
    std::size_t at = 54 + 3 * static_cast<std::size_t>(x) + static_cast<std::size_t>(rowSize) * (height - 1 - y);
    auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(bmp[i]); };
    return makeColourRef(b(at + 2), b(at + 1), b(at));
}

struct Projection {
    double longitude;
    double latitude;
    bool visible;
    int x;
    int y;
};

// The whole map at double size, so map column c lands on 2c. 178.5 degrees east is column 358.5,
// and the expected 716 is 2 * 358: the map position is cut to a whole pixel before scaling, as
// 358.5 would give 717.
TEST(ProjectCityPoint, FlatMapScalesTheMapAreaIntoTheScreenRectangle) {
    ViewSettings v = flatView();
    v.outputWidth = 720;
    v.outputHeight = 360;
    v.screenRect = {0, 0, 719, 359};
    v.clipRect = {0, 0, 720, 360};
    const Projection cases[] = {
        {0, 0, true, 360, 180},
        {-180 * kDeg, 90 * kDeg, true, 0, 0},
        {90 * kDeg, -45 * kDeg, true, 540, 270},
        {178.5 * kDeg, 0, true, 716, 180},
    };
    for (const auto& c : cases) {
        int x = -1, y = -1;
        EXPECT_EQ(projectCityPoint(v, c.longitude, c.latitude, x, y), c.visible) << c.longitude;
        EXPECT_EQ(x, c.x) << c.longitude;
        EXPECT_EQ(y, c.y) << c.longitude;
    }
}

TEST(ProjectCityPoint, FlatMapWrapsAcrossTheDateLine) {
    ViewSettings v = flatView();
    v.mapRect = {100, 0, 459, 179};  // from 80 degrees west, across the date line
    int x = -1, y = -1;
    // 170 W is west of the area's left edge: tried one map width further east.
    EXPECT_TRUE(projectCityPoint(v, -169.5 * kDeg, 0, x, y));
    // -169.5 degrees is column 10.5, cut to 10; one map width further east that is 370, and the
    // area begins at 100.
    EXPECT_EQ(x, 370 - 100);
    EXPECT_TRUE(projectCityPoint(v, -80 * kDeg, 0, x, y));
    EXPECT_EQ(x, 0);

    v.mapRect = {-100, 0, 259, 179};
    EXPECT_TRUE(projectCityPoint(v, 100.5 * kDeg, 0, x, y));  // at or beyond the right edge: one width west
    // 100.5 degrees is column 280, beyond the right edge at 259. One width west it is -80, 20
    // columns from the left edge at -100.
    EXPECT_EQ(x, 280 - 360 + 100);

    v.mapRect = {0, 0, 179, 89};  // the north-west quarter shown on the whole picture
    // Column 190 lies right of the area, and shifting it by 360 either way does not bring it
    // inside.
    EXPECT_FALSE(projectCityPoint(v, 10 * kDeg, 10 * kDeg, x, y));
    EXPECT_TRUE(projectCityPoint(v, -90 * kDeg, 45 * kDeg, x, y));
    EXPECT_EQ(x, 180);
    EXPECT_EQ(y, 90);
}

TEST(ProjectCityPoint, GlobeHidesTheFarSide) {
    ViewSettings v = globeView(0, 0);
    int x = -1, y = -1;
    EXPECT_TRUE(projectCityPoint(v, 0, 0, x, y));
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 100);
    EXPECT_TRUE(projectCityPoint(v, 30 * kDeg, 0, x, y));
    // The sine of 30 degrees is 0.5, so the point sits half a radius off the centre: 150.75, cut
    // to 150.
    EXPECT_EQ(x, static_cast<int>(100.5 + 100.5 * 0.5));
    EXPECT_TRUE(projectCityPoint(v, 0, 30 * kDeg, x, y));
    EXPECT_EQ(y, static_cast<int>(100.5 - 100.5 * 0.5));  // north is up
    EXPECT_FALSE(projectCityPoint(v, 180 * kDeg, 0, x, y));
    EXPECT_FALSE(projectCityPoint(v, 100 * kDeg, 0, x, y));

    ViewSettings turned = globeView(90 * kDeg, 40 * kDeg);
    EXPECT_TRUE(projectCityPoint(turned, 90 * kDeg, 40 * kDeg, x, y));
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 100);
    EXPECT_FALSE(projectCityPoint(turned, -90 * kDeg, -40 * kDeg, x, y));

    ViewSettings clipped = globeView(0, 0);
    clipped.clipRect = {0, 0, 100, 201};  // the right half is cut off
    // The clip rectangle's right edge is exclusive, so the centre at x = 100 is hidden although it
    // faces the viewer. Ten degrees further west the point moves to about 83 and shows.
    EXPECT_FALSE(projectCityPoint(clipped, 0, 0, x, y));
    EXPECT_TRUE(projectCityPoint(clipped, -10 * kDeg, 0, x, y));
}

// The labels show names only; their clock reading does not matter.
constexpr std::int64_t kLabelTime = 1800000000;

// googletest builds the fixture anew for each test, so no test sees a picture drawn by another.
class CityOverlay : public ::testing::Test {
protected:
    CityTables tables{kCountries, kCities, "9;Unused;1;0;0\n"};
    // Initialised from tables, so it must stay declared after it.
    std::string path = tables.folder().file("picture.bmp");
    const ColourRef ground = makeColourRef(10, 100, 50);

    int draw(const ViewSettings& view, int desktopWidth = 1800, int desktopHeight = 180) {
        return drawCityOverlay(path.c_str(), view, desktopWidth, desktopHeight, tables.files(), kLabelTime);
    }
    std::string picture() const { return tables.folder().read("picture.bmp"); }

    // The label box of a city at (x, y): where the frame ends on the right and below.
    void boxExtent(const std::string& bmp, int x, int y, int& right, int& bottom) {
        // Both ends are exclusive: the first pixel that is no longer black. The frame must end
        // inside the picture and on a background that is not black, or the walk runs past it.
        right = x + 1;
        while (pixelAt(bmp, right, y) == kBlack) ++right;  // along the top frame line
        bottom = y + 1;
        while (pixelAt(bmp, x, bottom) == kBlack) ++bottom;
    }
};

// The city's pixel is both the marker's tip and the top left corner of the box, so the label
// spreads right and down from (180, 90).
TEST_F(CityOverlay, OpaqueBoxFrameTextAndMarkerAtTheCity) {
    tables.folder().write("picture.bmp", plainBmp(360, 180, ground));
    ViewSettings v = withCities(flatView(), {1});
    ASSERT_EQ(draw(v), 0);
    std::string bmp = picture();
    const int x = 180, y = 90;
    EXPECT_EQ(pixelAt(bmp, x, y), kBlack);  // the marker's tip, on its outline
    EXPECT_EQ(pixelAt(bmp, x + 2, y + 2), kRed);
    EXPECT_EQ(pixelAt(bmp, x - 1, y), ground);
    EXPECT_EQ(pixelAt(bmp, x, y - 1), ground);
    int right, bottom;
    boxExtent(bmp, x, y, right, bottom);
    EXPECT_GT(right - x, 40);  // "Nullpoint" plus 8 pixels
    EXPECT_GT(bottom - y, 14);
    EXPECT_EQ(pixelAt(bmp, right, y + 3), ground);
    EXPECT_EQ(pixelAt(bmp, x + 3, bottom), ground);
    EXPECT_EQ(pixelAt(bmp, right - 1, bottom - 1), kBlack);
    // The scan leaves out the frame and the 8 columns beside the text. Pixels that are neither
    // box, ground nor black count as text, blended edges included.
    int textPixels = 0, boxPixels = 0, other = 0;
    for (int j = y + 1; j < bottom - 1; ++j)
        for (int k = x + 8; k < right - 1; ++k) {
            ColourRef c = pixelAt(bmp, k, j);
            if (c == kBox)
                ++boxPixels;
            else if (c == ground)
                ++other;
            else if (c != kBlack)
                ++textPixels;
        }
    EXPECT_GT(textPixels, 10);
    EXPECT_GT(boxPixels, textPixels);
    EXPECT_EQ(other, 0);  // opacity 100: the picture does not show through
}

TEST_F(CityOverlay, OpacityTintsOnlyTheBox) {
    for (int opacity : {0, 50}) {
        tables.folder().write("picture.bmp", plainBmp(360, 180, ground));
        ViewSettings v = withCities(flatView(), {1});
        v.cityBoxOpacity = static_cast<std::uint8_t>(opacity);
        ASSERT_EQ(draw(v), 0);
        std::string bmp = picture();
        // At 50 the channels become 10 - 5 = 5, 100 - 50 = 50 and 50 + 75 = 125; at 0 the ground
        // stays as it was.
        const ColourRef tinted = opacity == 0 ? ground : makeColourRef(5, 50, 125);  // trunc(old + 0.5 (box - old))
        EXPECT_EQ(pixelAt(bmp, 181, 100), tinted) << opacity;
        EXPECT_EQ(pixelAt(bmp, 180, 95), kBlack) << opacity;  // frame stays opaque
        EXPECT_EQ(pixelAt(bmp, 181, 92), kRed) << opacity;    // and the marker
        int textPixels = 0;
        for (int j = 91; j < 110; ++j)
            for (int k = 188; k < 230; ++k) {
                ColourRef c = pixelAt(bmp, k, j);
                textPixels += c != kBlack && c != tinted;
            }
        EXPECT_GT(textPixels, 10) << opacity;
    }
}

// Text in the box colour counts as box. At opacity 0 the box is fully transparent, so the whole
// inside must show the ground again.
TEST_F(CityOverlay, TextInTheBoxColourDisappears) {
    tables.folder().write("picture.bmp", plainBmp(360, 180, ground));
    ViewSettings v = withCities(flatView(), {1});
    v.cityBoxOpacity = 0;
    v.cityTextColour = kBox;
    ASSERT_EQ(draw(v), 0);
    std::string bmp = picture();
    int right, bottom;
    boxExtent(bmp, 180, 90, right, bottom);
    for (int j = 91; j < bottom - 1; ++j)
        for (int k = 188; k < right - 1; ++k) {
            ColourRef c = pixelAt(bmp, k, j);
            // Anti-aliased edges of the text blend box colour into box colour: still the box.
            EXPECT_EQ(c, ground) << k << "," << j;
        }
}

TEST_F(CityOverlay, LabelIsCutAtTheRightAndBottomEdges) {
    const std::string original = plainBmp(357, 180, ground);  // rows carry a padding byte
    tables.folder().write("picture.bmp", original);
    ViewSettings v = withCities(flatView(), {4});  // 178 E, 89 S: in the bottom-right corner
    v.outputWidth = 357;
    v.screenRect = {0, 0, 356, 179};
    v.clipRect = {0, 0, 357, 180};
    ASSERT_EQ(draw(v), 0);
    std::string bmp = picture();
    ASSERT_EQ(bmp.size(), original.size());
    int x = 0, y = 0;
    ASSERT_TRUE(projectCityPoint(v, 178 * kDeg, -89 * kDeg, x, y));
    EXPECT_EQ(pixelAt(bmp, x, y), kBlack);
    EXPECT_GE(x, 354);
    EXPECT_GE(y, 178);
    EXPECT_EQ(pixelAt(bmp, 356, y), kBlack);  // the marker's top edge runs to the picture's edge
    for (std::size_t i = 0; i < bmp.size(); ++i) {
        if (bmp[i] == original[i]) continue;
        // Leaves out the 54 header bytes; 1072 is the padded row length. The column is a byte
        // offset, so 1071 is the padding byte and a division by 3 gives the pixel.
        std::size_t row = (i - 54) / 1072, column = (i - 54) % 1072;
        ASSERT_LT(column, 357u * 3) << "padding written at " << i;
        int px = static_cast<int>(column / 3), py = 179 - static_cast<int>(row);
        ASSERT_TRUE(px >= x && py >= y) << px << "," << py;
    }
}

// With only hidden cities the call succeeds without needing the picture, and an existing one stays
// the same byte for byte.
TEST_F(CityOverlay, NoVisibleCityLeavesTheFileAlone) {
    ViewSettings v = withCities(globeView(0, 0), {2, 3});  // 170 E and 170 W: behind the globe
    EXPECT_EQ(draw(v), 0);                                 // not even opened: it does not exist
    tables.folder().write("picture.bmp", plainBmp(201, 201, ground));
    EXPECT_EQ(draw(v), 0);
    EXPECT_EQ(picture(), plainBmp(201, 201, ground));
    v.cityList[1] = 1;
    EXPECT_EQ(draw(v), 0);
    EXPECT_EQ(pixelAt(picture(), 102, 102), kRed);
}

// Cities are drawn in list order and the last one gives the return value: an unknown city at the
// end yields -1, the same one in front yields 0.
TEST_F(CityOverlay, LastSelectedCityDecidesTheResult) {
    tables.folder().write("picture.bmp", plainBmp(360, 180, ground));
    ViewSettings v = withCities(flatView(), {1, 77});  // 77 is gone from the tables
    EXPECT_EQ(draw(v), -1);
    EXPECT_EQ(pixelAt(picture(), 182, 92), kRed);  // the others are still drawn
    v.cityList[0] = 77;
    v.cityList[1] = 1;
    EXPECT_EQ(draw(v), 0);
}

// A damaged picture must be refused before anything is written, hence the comparison of its bytes
// after each failed call.
TEST_F(CityOverlay, UnreadablePicturesAreReported) {
    ViewSettings v = withCities(flatView(), {1});
    std::string missingFolder = tables.folder().file("no-such-folder") + "/picture.bmp";
    EXPECT_EQ(drawCityOverlay(missingFolder.c_str(), v, 1800, 180, tables.files(), kLabelTime), kOverlayCannotOpen);
    const std::string good = plainBmp(360, 180, ground);
    const std::string broken[] = {
        good.substr(0, 30),                  // headers cut short
        good.substr(0, good.size() - 100),   // rows missing
        std::string("XX") + good.substr(2),  // not a BMP
    };
    for (const auto& bytes : broken) {
        tables.folder().write("picture.bmp", bytes);
        EXPECT_EQ(draw(v), kOverlayBadHeaders);
        EXPECT_EQ(picture(), bytes);
    }
    std::string eightBit = good;
    eightBit[28] = 8;
    tables.folder().write("picture.bmp", eightBit);
    EXPECT_EQ(draw(v), kOverlayBadHeaders);
}

// The label shrinks by picture height over desktop height, here 180 / 360, and is cut to a scratch
// bitmap whose size follows the desktop.
TEST_F(CityOverlay, PreviewsShrinkTheLabelAndTheScratchCutsIt) {
    tables.folder().write("picture.bmp", plainBmp(360, 180, ground));
    ViewSettings v = withCities(flatView(), {1});
    ASSERT_EQ(draw(v), 0);
    int fullRight, fullBottom;
    boxExtent(picture(), 180, 90, fullRight, fullBottom);

    tables.folder().write("picture.bmp", plainBmp(360, 180, ground));
    ASSERT_EQ(draw(v, 2000, 360), 0);  // desktop twice the picture's height
    std::string half = picture();
    int right = 181;
    while (right < 360 && pixelAt(half, right, 91) != ground) ++right;
    EXPECT_NEAR(right - 180, (fullRight - 180) / 2, 1);

    tables.folder().write("picture.bmp", plainBmp(360, 180, ground));
    ASSERT_EQ(draw(v, 100, 60), 0);  // a 20 x 12 scratch bitmap
    std::string cut = picture();
    // 20 columns from x = 180 end at 199 and 12 rows from y = 90 end at 101, so columns from 200
    // and rows from 102 stay ground.
    EXPECT_NE(pixelAt(cut, 199, 91), ground);
    EXPECT_EQ(pixelAt(cut, 200, 91), ground);
    EXPECT_EQ(pixelAt(cut, 190, 102), ground);

    // 100 x 60 gave a scratch of a fifth each way; a fifth of 4 is 0 whole pixels, which leaves no
    // bitmap to draw on.
    EXPECT_EQ(draw(v, 4, 4), kOverlayNoScratch);
}

}  // namespace
