#include "tools/cloud_composite/cloud_composite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "globe/clouds/cloud_transform.h"
#include "globe/engine/map_file.h"
#include "platform/image_encoder.h"
#include "testing/temp_folder.h"

namespace {

// A texture of 30-degree squares of alternating cover, with an asymmetric
// band, so that a shifted, mirrored or flipped composite shows.
constexpr int kTw = 360, kTh = 180;
int coverOf(int lonCell, int latCell) {
    if (latCell == 0 && lonCell == 1) return 255;  // one dense square in the far north-west
    return (lonCell + latCell) % 2 == 0 ? 0 : 64 + 32 * ((lonCell + latCell) % 4);
}

platform::Image texture() {
    platform::Image alpha;
    alpha.width = kTw;
    alpha.height = kTh;
    alpha.bytesPerPixel = 1;
    alpha.stride = kTw;
    alpha.pixels.resize(kTw * kTh);
    for (int y = 0; y < kTh; ++y)
        for (int x = 0; x < kTw; ++x) alpha.pixels[y * kTw + x] = static_cast<std::uint8_t>(coverOf(x / 30, y / 30));
    return alpha;
}

TEST(CloudComposite, TransformingTheCompositeGivesBackTheTexture) {
    platform::IndexedImage composite;
    ASSERT_EQ(drawCloudComposite(texture(), &composite), 0);
    EXPECT_EQ(composite.width, 1280);
    EXPECT_EQ(composite.height, 960);

    testing_support::TempFolder folder;
    std::vector<std::uint8_t> gif;
    ASSERT_EQ(platform::encodeGif(composite, &gif), platform::kImageOk);
    folder.write("Clouds.dat", std::string(gif.begin(), gif.end()));
    ASSERT_EQ(transformCloudImage(folder.dir()), TRANSFORM_OK);
    std::string map = folder.read("Clouds (0 km).map");
    MapTrailer t;
    ASSERT_GE(map.size(), 12u);
    std::memcpy(&t, map.data() + map.size() - 12, 12);
    ASSERT_EQ(t.width, 1198);
    ASSERT_EQ(t.height, 599);
    ASSERT_EQ(map.size(), 1198u * 599 + 12);

    // Away from the squares' edges, every map pixel carries its square's
    // cover, to within one legend step (about 3 density levels). Beyond 75
    // degrees of latitude a composite pixel spans several degrees of
    // longitude, so the comparison stops there (the dense square of the far
    // north-west is still checked in its lower half).
    int compared = 0, wrong = 0;
    for (int j = 1; j < t.height - 1; ++j)
        for (int i = 0; i < t.width; ++i) {
            double lon = i * 360.0 / (t.width - 1), lat = j * 180.0 / (t.height - 1);
            double fx = std::fmod(lon, 30), fy = std::fmod(lat, 30);
            if (fx < 1.5 || fx > 28.5 || fy < 1.5 || fy > 28.5 || lat < 15 || lat > 165) continue;
            int expected = coverOf(static_cast<int>(lon / 30) % 12, static_cast<int>(lat / 30));
            int got = static_cast<std::uint8_t>(map[static_cast<size_t>(j) * t.width + i]);
            ++compared;
            if (std::abs(got - expected) > 3) ++wrong;
        }
    EXPECT_GT(compared, 400000);
    EXPECT_EQ(wrong, 0);
}

}  // namespace
