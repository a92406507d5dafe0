// Fuzz target: a view record from anywhere (a registry value, a preset or a
// camera-path file) goes through the one check every such record gets and,
// when it is not refused, into one small render over small maps: nothing
// may crash, overflow or index outside a table, and a render that reports
// success has written a whole picture.
//
// Input: the 1240-byte record as stored. Shorter inputs patch the built-in
// screen-saver record from its first byte on, so that the fuzzer starts from
// records that render.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/ensure.h"
#include "fuzz/scratch_folder.h"
#include "globe/engine/bmp_header.h"
#include "globe/engine/map_file.h"
#include "globe/engine/random_table.h"
#include "globe/engine/render_record.h"
#include "globe/engine/view_record_check.h"
#include "globe/render/frame_composer.h"
#include "platform/file.h"

namespace {

constexpr std::int32_t kMapWidth = 48;
constexpr std::int32_t kMapHeight = 24;
constexpr std::int32_t kOutputWidth = 40;
constexpr std::int32_t kOutputHeight = 24;

void writeMap(const std::string& folder, const char* name, std::int32_t type) {
    std::string bytes;
    const int b = bytesPerMapPixel(type);
    for (std::int32_t y = 0; y < kMapHeight; ++y)
        for (std::int32_t x = 0; x < kMapWidth * b; ++x) bytes.push_back(static_cast<char>(x * 7 + y * 13));
    MapTrailer trailer{type, kMapWidth, kMapHeight};
    bytes.append(reinterpret_cast<const char*>(&trailer), sizeof trailer);
    fuzz_support::writeFile(mapFilePath(folder, name), bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& folder = fuzz_support::scratchFolder("view_render_fuzz");
    static const bool mapsWritten = [&folder] {
        buildRandomTable(-1);
        writeMap(folder, "Photographic (10 km)", MAP_TYPE_COLOR);
        writeMap(folder, "Urban (10 km)", 2);
        writeMap(folder, "Clouds (10 km)", 3);
        return true;
    }();
    (void)mapsWritten;

    ViewSettings record = defaultOutputSettings(OUTPUT_SCREENSAVER);
    std::memcpy(&record, data, size < sizeof record ? size : sizeof record);
    if (checkViewRecord(record) == VIEW_RECORD_REFUSED) return 0;
    // City labels need the city tables and a text renderer: their own target.
    record.cities = 0;
    record.outputWidth = kOutputWidth;
    record.outputHeight = kOutputHeight;

    RenderContext context;
    context.programFolder = folder;
    context.now = 953640000;
    if (!prepareRenderRecord(record, folder, context.now, context.options)) return 0;
    const std::string output = folder + "out.bmp";
    platform::deleteFile(output.c_str());
    std::atomic<std::int32_t> abortFlag{0};
    if (renderFrame(context, output.c_str(), record, &abortFlag) == FRAME_OK) {
        std::int64_t expected = kBmpHeaderSize + std::int64_t{kOutputHeight} * bmpRowSize(kOutputWidth);
        platform::File file(output.c_str(), platform::OpenMode::Read);
        ENSURE(file && platform::fileSize(file.get()) == expected);
    }
    return 0;
}
