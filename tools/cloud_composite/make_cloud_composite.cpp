// make_cloud_composite TEXTURE.png OUTPUT: draws the built-in cloud
// composite (a GIF, shipped as "Clouds.int") from a cloud texture whose
// alpha channel holds the cloud cover.
#include <cstdio>
#include <vector>

#include "platform/file.h"
#include "platform/image_codec.h"
#include "platform/image_encoder.h"
#include "tools/cloud_composite/cloud_composite.h"

// Exit status 2 means wrong arguments, 1 a failed stage. The stages run strictly in turn and each
// failure returns at once, so the output path is not touched until the finished GIF is in memory.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_cloud_composite TEXTURE.png OUTPUT\n");
        return 2;
    }
    std::vector<std::uint8_t> png;
    if (!platform::readWholeFile(argv[1], std::size_t{1} << 28, &png)) {
        std::fprintf(stderr, "make_cloud_composite: cannot read %s\n", argv[1]);
        return 1;
    }
    platform::Image alpha;
    // Alpha8 asks for the cover alone, in the one byte per pixel that drawCloudComposite samples.
    int code = platform::decodeImage(png.data(), png.size(), platform::PixelFormat::Alpha8, &alpha);
    if (code != platform::kImageOk) {
        std::fprintf(stderr, "make_cloud_composite: %s is not a readable image (%d)\n", argv[1], code);
        return 1;
    }
    platform::IndexedImage composite;
    code = drawCloudComposite(alpha, &composite);
    // This code is a TransformResult, not an image code. The drawing is analysed before and after
    // the clouds go in, and composite is assigned only when both readings match the intended
    // geometry.
    if (code != 0) {
        std::fprintf(stderr, "make_cloud_composite: the composite does not read back as drawn (%d)\n", code);
        return 1;
    }
    std::vector<std::uint8_t> gif;
    if (platform::encodeGif(composite, &gif) != platform::kImageOk) {
        std::fprintf(stderr, "make_cloud_composite: GIF encoding failed\n");
        return 1;
    }
    if (platform::writeWholeFile(argv[2], gif.data(), gif.size()) != platform::WholeFileWrite::Written) {
        std::fprintf(stderr, "make_cloud_composite: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
