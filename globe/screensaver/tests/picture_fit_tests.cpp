#include "globe/screensaver/picture_fit.h"

#include <gtest/gtest.h>

namespace {
bool same(const PictureRect& a, const PictureRect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
}  // namespace

TEST(PictureFit, FullScreenIsOneToOneAndCentred) {
    struct Case {
        std::int32_t areaW, areaH, pictureW, pictureH;
        PictureRect expected;
    } cases[] = {
        {1280, 800, 1280, 800, {0, 0, 1280, 800}},         {1280, 800, 640, 400, {320, 200, 640, 400}},
        {1280, 800, 1920, 1080, {-320, -140, 1920, 1080}},  // larger: cut on every side
        {1281, 801, 640, 400, {320, 200, 640, 400}},       {3840, 1080, 1920, 1080, {960, 0, 1920, 1080}},
    };
    for (const Case& c : cases) {
        PictureRect got = centredPicture(c.areaW, c.areaH, c.pictureW, c.pictureH);
        EXPECT_TRUE(same(got, c.expected)) << c.areaW << "x" << c.areaH << " " << c.pictureW << "x" << c.pictureH
                                           << ": " << got.x << "," << got.y << " " << got.width << "x" << got.height;
    }
}

TEST(PictureFit, PreviewKeepsTheProportions) {
    struct Case {
        std::int32_t areaW, areaH, pictureW, pictureH;
        PictureRect expected;
    } cases[] = {
        {152, 112, 1920, 1080, {0, 13, 152, 85}},  // a wide picture: full width
        {152, 112, 800, 1000, {31, 0, 89, 112}},   // a tall one: full height
        {100, 50, 10, 5, {0, 0, 100, 50}},         // small pictures grow
        {100, 100, 100000, 1, {0, 49, 100, 1}},    // never thinner than a pixel
        {0, 100, 10, 10, {0, 0, 1, 1}},
        {100, 100, 0, 10, {0, 0, 1, 1}},
        {46340, 46340, 46341, 46339, {0, 1, 46340, 46338}},  // products beyond 32 bits
    };
    for (const Case& c : cases) {
        PictureRect got = fittedPicture(c.areaW, c.areaH, c.pictureW, c.pictureH);
        EXPECT_TRUE(same(got, c.expected)) << c.areaW << "x" << c.areaH << " " << c.pictureW << "x" << c.pictureH
                                           << ": " << got.x << "," << got.y << " " << got.width << "x" << got.height;
    }
}
