// Fuzz target: a map package from anywhere is unpacked into its map file and
// preview as the start-up preparation does, without reading or writing
// outside a buffer, and a preparation that reports success has left complete
// maps. A cloud map of the resolution is already there and no composite to
// make another from, so that only the package is under test: a map of
// another size than that cloud map ends with its maps whole and code 83.

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/ensure.h"
#include "fuzz/scratch_folder.h"
#include "globe/engine/map_file.h"
#include "globe/render/map_preparation.h"
#include "platform/file.h"

namespace {
constexpr char kName[] = "Fuzz (10 km)";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& folder = fuzz_support::scratchFolder("map_package_fuzz");
    fuzz_support::removeAllBut(folder, {"Clouds (10 km).map"});
    static const bool cloudMapWritten = [&folder] {
        std::string cloud(40 * 20, '\x20');
        MapTrailer trailer{3, 40, 20};
        cloud.append(reinterpret_cast<const char*>(&trailer), sizeof trailer);
        fuzz_support::writeFile(folder + "Clouds (10 km).map", cloud);
        return true;
    }();
    (void)cloudMapWritten;
    fuzz_support::writeFile(folder + kName + ".ocd", data, size);

    RenderContext context;
    context.programFolder = folder;
    int result = prepareMaps(context, runExtractionAndWait, nullptr);
    std::string map = mapFilePath(folder, kName);
    std::string preview = mapFilePath(folder, "Fuzz (144 km)");
    if (result == PREPARE_OK) {
        ENSURE(isCompleteMapFile(map.c_str()));
        ENSURE(isCompleteMapFile(preview.c_str()));
    } else if (result == PREPARE_CLOUD_MAP) {
        ENSURE(isCompleteMapFile(map.c_str()));
        ENSURE(isCompleteMapFile(preview.c_str()));
    } else {
        // A failed preparation leaves no map that a later one would take as done.
        ENSURE(!platform::fileExists(map.c_str()));
    }
    ENSURE(platform::listFolder(folder.c_str(), "*.tmp").empty());
    return 0;
}
