#include "plant/engine/plant_render.h"

#include <gtest/gtest.h>

#include <cmath>

#include "plant/engine/tests/drawable_species.h"

namespace {

using plant_test::DrawableSpecies;
using plant_test::leafAt;
using plant_test::rootNode;

// 200 x 100 screen, unitHeight 0.1: one model unit is 10 pixels at scale 1.
constexpr RenderScreen kScreen{200, 100, 10.0};
constexpr Rgb kFill{10, 160, 10};   // the front colour (0, 160, 0) lifted to 10
constexpr Rgb kEdge{255, 255, 10};  // yellow
constexpr Rgb kBackFill{200, 10, 10};
constexpr Rgb kBlack{0, 0, 0};
// A plant without a stored picture (nothing loaded).
const Plant kNoImage;

std::uint32_t countPixels(const Picture& p, Rgb colour) {
    std::uint32_t n = 0;
    for (std::int32_t y = 0; y < p.height(); ++y)
        for (std::int32_t x = 0; x < p.width(); ++x) n += p.pixel(x, y) == colour;
    return n;
}

void expectMaskMatches(const PlantPictures& d) {
    ASSERT_EQ(d.mask.width(), d.picture.width());
    ASSERT_EQ(d.mask.height(), d.picture.height());
    for (std::int32_t y = 0; y < d.picture.height(); ++y)
        for (std::int32_t x = 0; x < d.picture.width(); ++x)
            ASSERT_EQ(d.mask.white(x, y), d.picture.pixel(x, y) == kBlack) << x << "," << y;
}

TEST(RenderPlant, OneSquareLeafFillsItsRectangle) {
    DrawableSpecies species;
    Plant plant;
    ASSERT_TRUE(plant_test::adopt(plant, species, {rootNode(), leafAt(species, {0, 0, 0})}));
    PlantPictures d;
    ASSERT_EQ(renderPlant(plant, kScreen, d), RENDER_DONE);
    // Anchor (100, 50); the square spans y -1 .. 1 and z 0 .. 2, 20 pixels,
    // with the one-pixel margin on every side.
    EXPECT_EQ(d.rect, (ScreenRect{89, 29, 111, 51}));
    EXPECT_EQ(d.picture.width(), 22);
    // Points run 0 .. 20: the fill and its outline cover 21 x 21 pixels.
    EXPECT_EQ(countPixels(d.picture, kFill), 21u * 21u);
    EXPECT_EQ(d.picture.pixel(0, 0), kFill);
    EXPECT_EQ(d.picture.pixel(20, 20), kFill);
    EXPECT_EQ(d.picture.pixel(21, 21), kBlack);
    expectMaskMatches(d);
}

TEST(RenderPlant, EdgeFlagsDrawAClosedOutlineOrSinglePixels) {
    const std::uint32_t lines[4] = {1, 1, 1, 1};
    DrawableSpecies outlined(lines);
    Plant plant;
    ASSERT_TRUE(plant_test::adopt(plant, outlined, {rootNode(), leafAt(outlined, {0, 0, 0})}));
    PlantPictures d;
    ASSERT_EQ(renderPlant(plant, kScreen, d), RENDER_DONE);
    // Every pixel of the square's border, including all four corners, is edge coloured.
    for (std::int32_t i = 0; i <= 20; ++i) {
        EXPECT_EQ(d.picture.pixel(i, 0), kEdge) << i;
        EXPECT_EQ(d.picture.pixel(i, 20), kEdge) << i;
        EXPECT_EQ(d.picture.pixel(0, i), kEdge) << i;
        EXPECT_EQ(d.picture.pixel(20, i), kEdge) << i;
    }
    EXPECT_EQ(countPixels(d.picture, kEdge), 80u);
    EXPECT_EQ(countPixels(d.picture, kFill), 19u * 19u);

    // One side only: the edge into corner 2 runs from point 1 to point 2.
    const std::uint32_t oneSide[4] = {0, 0, 1, 0};
    DrawableSpecies side(oneSide);
    Plant sidePlant;
    ASSERT_TRUE(plant_test::adopt(sidePlant, side, {rootNode(), leafAt(side, {0, 0, 0})}));
    ASSERT_EQ(renderPlant(sidePlant, kScreen, d), RENDER_DONE);
    EXPECT_EQ(countPixels(d.picture, kEdge), 20u);
    EXPECT_EQ(d.picture.pixel(20, 20), kEdge);  // point 1 (y = 1, z = 0)
    EXPECT_EQ(d.picture.pixel(20, 0), kFill);   // point 2 itself is left out

    const std::uint32_t pixel[4] = {0, 0, 2, 0};
    DrawableSpecies dotted(pixel);
    Plant dottedPlant;
    ASSERT_TRUE(plant_test::adopt(dottedPlant, dotted, {rootNode(), leafAt(dotted, {0, 0, 0})}));
    ASSERT_EQ(renderPlant(dottedPlant, kScreen, d), RENDER_DONE);
    EXPECT_EQ(countPixels(d.picture, kEdge), 1u);
    EXPECT_EQ(d.picture.pixel(20, 0), kEdge);  // corner 2: y = 1, z = 2
}

TEST(RenderPlant, NearerNodesAreDrawnOverFartherOnesAndBackFacesUseTheBackColour) {
    DrawableSpecies species;
    Plant plant;
    // Node 1 is nearer (larger x) but comes first; node 2 is turned round
    // (axis1 reversed) so that its face looks away, and stands half behind.
    PlantNode nearer = leafAt(species, {1.0, 0, 0});
    PlantNode turned = leafAt(species, {-1.0, 1.0, 0});
    turned.axis1 = {0, -1, 0};
    turned.axis0 = {-1, 0, 0};
    ASSERT_TRUE(plant_test::adopt(plant, species, {rootNode(), nearer, turned}));
    PlantPictures d;
    ASSERT_EQ(renderPlant(plant, kScreen, d), RENDER_DONE);
    // y from -1 to 2: 30 pixels wide; the overlap y 0 .. 1 shows the nearer front face.
    EXPECT_EQ(d.picture.width(), 32);
    EXPECT_EQ(d.picture.pixel(15, 10), kFill);
    EXPECT_EQ(d.picture.pixel(25, 10), kBackFill);
    EXPECT_EQ(d.picture.pixel(5, 10), kFill);
    expectMaskMatches(d);
}

TEST(RenderPlant, MixingTableSelectsTheMoistureColourBilinearly) {
    // Base weight 0 and moisture share 100 at entry (0, 0): the face takes
    // the high moisture colour (position 0 is not below moistureSplit 0).
    const std::uint32_t mix[4] = {100, 100, 100, 100};
    DrawableSpecies species(nullptr, mix);
    // A's key weight would override the table; let the front colour weigh 0.
    ColourKey frontKey = DrawableSpecies::kFront;
    frontKey.weight = 0;
    std::uint32_t keyOffset;
    std::memcpy(&keyOffset, species.b.finish().data() + species.sources[0] + sizeof(ColourSource), 4);
    species.b.patch(keyOffset, frontKey);
    ColourKey moist{0, 0, 0, 120};
    std::memcpy(&keyOffset, species.b.finish().data() + species.sources[3] + sizeof(ColourSource), 4);
    species.b.patch(keyOffset, moist);
    Plant plant;
    ASSERT_TRUE(plant_test::adopt(plant, species, {rootNode(), leafAt(species, {0, 0, 0})}));
    PlantPictures d;
    ASSERT_EQ(renderPlant(plant, kScreen, d), RENDER_DONE);
    EXPECT_EQ(d.picture.pixel(10, 10), (Rgb{120, 10, 10}));
}

TEST(RenderPlant, ScaleLimitsKeepTheDrawingInsideTheScreenShare) {
    DrawableSpecies species;
    species.b.header().plantScale = 50.0;  // grown far too large
    species.b.header().maxHeight = 0.5;
    Plant plant;
    ASSERT_TRUE(plant_test::adopt(plant, species, {rootNode(), leafAt(species, {0, 0, 0}, 3.0)}));
    PlantPictures d;
    const RenderScreen screen{1920, 1080, 1080 * 0.1};
    ASSERT_EQ(renderPlant(plant, screen, d), RENDER_DONE);
    // 1080 x 0.5 = 540 pixels of plant plus the margin.
    EXPECT_EQ(d.rect.height(), 542);
    EXPECT_DOUBLE_EQ(plant.header().plantScale, 540.0 / (6.0 * 108.0));

    // When limits conflict the last one applied wins: a minimum width above the maximum height.
    plant.header().minWidth = 0.5;
    ASSERT_EQ(renderPlant(plant, screen, d), RENDER_DONE);
    EXPECT_EQ(d.rect.width(), 962);
    EXPECT_EQ(d.rect.height(), 962);
}

TEST(RenderPlant, ANewerRequestStopsBeforeTheNextNode) {
    DrawableSpecies species;
    species.b.header().plantScale = 2.0;
    Plant plant;
    ASSERT_TRUE(
        plant_test::adopt(plant, species, {rootNode(), leafAt(species, {0, 0, 0}), leafAt(species, {0, 3, 0})}));
    struct Counter {
        int asked = 0;
        int stopAt = 0;
    };
    for (int stopAt : {1, 2, 3, 4}) {
        Counter counter{0, stopAt};
        PlantPictures d;
        d.rect = {1, 2, 3, 4};
        int result = renderPlant(
            plant, kScreen, d,
            [](void* c) {
                auto* counter = static_cast<Counter*>(c);
                return ++counter->asked >= counter->stopAt;
            },
            &counter);
        EXPECT_EQ(result, RENDER_STOPPED) << stopAt;
        EXPECT_EQ(counter.asked, stopAt);
        EXPECT_EQ(d.picture.width(), 0);
        EXPECT_EQ(d.rect, (ScreenRect{0, 0, 0, 0}));
        EXPECT_EQ(plant.header().plantScale, 2.0);
    }
    // Asked once per node in each pass, never more.
    Counter never{0, 100};
    PlantPictures d;
    EXPECT_EQ(renderPlant(
                  plant, kScreen, d,
                  [](void* c) {
                      auto* counter = static_cast<Counter*>(c);
                      return ++counter->asked >= counter->stopAt;
                  },
                  &never),
              RENDER_DONE);
    EXPECT_EQ(never.asked, 4);
}

TEST(RenderPlant, APlantWithoutShapesKeepsItsOldPicture) {
    plant_test::TestSpecies species;
    species.b.header().maxMeshVertices = 4;
    Plant plant;
    ASSERT_TRUE(plant_test::adopt(plant, species, {rootNode(), plant_test::childNode(0, species.leafType)}));
    PlantPictures shown;
    ASSERT_TRUE(initPictures(shown, {10, 10, 20, 20}, plant));
    PlantPictures d;
    EXPECT_EQ(renderPlant(plant, kScreen, d), RENDER_NOTHING_TO_DRAW);
    EXPECT_EQ(d.picture.width(), 0);
}

TEST(ReplacePictures, SwapsAndRepaintsBothRectangles) {
    PlantPictures shown, drawing;
    ASSERT_TRUE(initPictures(shown, {0, 0, 10, 10}, kNoImage));
    ASSERT_TRUE(initPictures(drawing, {5, 5, 30, 20}, kNoImage));
    EXPECT_EQ(replacePictures(shown, drawing), (ScreenRect{0, 0, 30, 20}));
    EXPECT_EQ(shown.picture.width(), 25);
    EXPECT_EQ(shown.rect, (ScreenRect{5, 5, 30, 20}));
    EXPECT_EQ(drawing.picture.width(), 10);
}

TEST(DrawingBanner, SmallPicturesGrowAroundTheirCentre) {
    PlantPictures p;
    ASSERT_TRUE(initPictures(p, {100, 100, 140, 110}, kNoImage));
    p.picture.setPixel(0, 0, {50, 60, 70});
    ASSERT_TRUE(showDrawingBanner(p));
    EXPECT_EQ(p.picture.width(), kBannerWidth);
    EXPECT_EQ(p.picture.height(), kBannerHeight);
    // 72 and 22 pixels more: 36 and 11 on each side.
    EXPECT_EQ(p.rect, (ScreenRect{64, 89, 176, 121}));
    // The banner covers the whole picture now; its mask is solid.
    EXPECT_EQ(p.picture.pixel(10, 5), (Rgb{192, 192, 192}));
    expectMaskMatches(p);
    EXPECT_FALSE(p.mask.white(0, 0));

    PlantPictures large;
    ASSERT_TRUE(initPictures(large, {0, 0, 200, 100}, kNoImage));
    large.picture.setPixel(3, 3, {50, 60, 70});
    ASSERT_TRUE(showDrawingBanner(large));
    EXPECT_EQ(large.rect, (ScreenRect{0, 0, 200, 100}));
    EXPECT_EQ(large.picture.pixel(3, 3), (Rgb{50, 60, 70}));
    EXPECT_EQ(large.picture.pixel(44, 34), (Rgb{224, 224, 224}));  // the banner's top-left corner
    EXPECT_EQ(large.picture.pixel(43, 34), kBlack);
    expectMaskMatches(large);
}

TEST(RescalePictures, StretchesToTheNewSizeAndRebuildsTheMask) {
    PlantPictures p;
    ASSERT_TRUE(initPictures(p, {0, 0, 4, 4}, kNoImage));
    p.picture.setPixel(3, 1, {1, 2, 3});  // destination row 0 samples source row 1
    ASSERT_TRUE(rescalePictures(p, {0, 0, 8, 2}));
    EXPECT_EQ(p.picture.width(), 8);
    EXPECT_EQ(p.picture.height(), 2);
    EXPECT_EQ(p.picture.pixel(6, 0), (Rgb{1, 2, 3}));
    EXPECT_EQ(p.picture.pixel(7, 0), (Rgb{1, 2, 3}));
    EXPECT_EQ(p.picture.pixel(5, 0), kBlack);
    expectMaskMatches(p);
}

}  // namespace

namespace {

std::uint32_t fnv1a(const std::uint8_t* bytes, std::uint32_t count) {
    std::uint32_t h = 2166136261u;
    for (std::uint32_t i = 0; i < count; ++i) h = (h ^ bytes[i]) * 16777619u;
    return h;
}

// The same drawing must come out on every target: leaves turned at odd
// angles and sizes, shaded by their angle to a slanting light, give many
// truncations of computed coordinates and lightness. The checksum was taken
// natively; the Windows build of this test must reproduce it exactly.
TEST(RenderPlant, PicturesAreTheSameOnEveryTarget) {
    DrawableSpecies species;
    {
        CompactCurveRef shade{species.b.addCurve({{-1.0, -0.3}, {1.0, 0.25}}), 1, 1};
        Appearance a = species.b.read<Appearance>(species.appearance);
        a.shadeByLight = shade;
        species.b.patch(species.appearance, a);
        PlantHeader& h = species.b.header();
        h.lightDirection = {0.48, -0.6, 0.64};
        h.brightness = 0.037;
        h.plantScale = 3.3;
    }
    std::vector<PlantNode> nodes = {rootNode()};
    for (int i = 0; i < 9; ++i) {
        double turn = 0.7 * i + 0.1, tilt = 0.25 * i - 1.0;
        PlantNode n = leafAt(species, {std::sin(1.3 * i), 0.37 * i - 1.5, 0.21 * i}, 0.6 + 0.11 * i);
        // An orthonormal frame turned about z by `turn` and about the new y by `tilt`.
        Vec3 x{std::cos(turn), std::sin(turn), 0.0}, y{-std::sin(turn), std::cos(turn), 0.0}, z{0, 0, 1};
        n.axis0 = std::cos(tilt) * x + (-std::sin(tilt)) * z;
        n.axis1 = y;
        n.axis2 = std::sin(tilt) * x + std::cos(tilt) * z;
        nodes.push_back(n);
    }
    Plant plant;
    ASSERT_TRUE(plant_test::adopt(plant, species, nodes));
    PlantPictures d;
    ASSERT_EQ(renderPlant(plant, kScreen, d), RENDER_DONE);
    EXPECT_EQ(d.rect, (ScreenRect{23, -65, 189, 51}));
    EXPECT_EQ(fnv1a(d.picture.bits(), d.picture.byteSize()), 2842506036u);
}

}  // namespace

namespace {

TEST(RenderPlant, DrawingsManyScreensLargeAreRefused) {
    DrawableSpecies species;
    species.b.header().minHeight = 5.0;  // five screens high
    Plant plant;
    ASSERT_TRUE(plant_test::adopt(plant, species, {rootNode(), leafAt(species, {0, 0, 0})}));
    PlantPictures d;
    EXPECT_EQ(renderPlant(plant, kScreen, d), RENDER_TOO_LARGE);
    EXPECT_EQ(d.picture.width(), 0);
    EXPECT_EQ(plant.header().plantScale, 1.0);
    plant.header().minHeight = 3.5;
    EXPECT_EQ(renderPlant(plant, kScreen, d), RENDER_DONE);
    EXPECT_EQ(d.rect.height(), 352);
}

}  // namespace
