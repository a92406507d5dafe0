#pragma once
// Uncompressed map files: pixel rows from the north, each from longitude
// -180 degrees, then a 12-byte trailer. Day, urban and cloud maps share the
// layout; related maps share their name from " (" on, e.g. "Urban (10 km)"
// belongs to "Photographic (10 km)".

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "globe/engine/view_settings.h"

inline constexpr std::int32_t MAP_TYPE_COLOR = 1;  // blue, green, red; other types: 1 byte per pixel
inline constexpr int PREVIEW_KM = 144;             // resolution in the names of the 300 x 150 previews
inline constexpr int kPreviewMapWidth = 300;
inline constexpr int kPreviewMapHeight = 150;
inline constexpr char kMapExtension[] = "map";

struct MapTrailer {
    std::int32_t mapType;
    std::int32_t width;
    std::int32_t height;
};
static_assert(sizeof(MapTrailer) == 12);
static_assert(offsetof(MapTrailer, mapType) == 0);
static_assert(offsetof(MapTrailer, width) == 4);
static_assert(offsetof(MapTrailer, height) == 8);

inline int bytesPerMapPixel(std::int32_t mapType) {
    return mapType == MAP_TYPE_COLOR ? 3 : 1;
}

// The map file of a name in a program folder (which ends in a separator):
// folder + name + ".map".
std::string mapFilePath(const std::string& folder, const char* mapName);

// Reads the trailer from the last 12 bytes of a file; false for a missing or
// too short file.
bool readMapTrailer(const char* path, MapTrailer* trailer);

// Stores the size of the record's day map in `folder` into it and returns
// the map type; -1 (record unchanged) when the trailer cannot be read.
int readMapInfo(const std::string& folder, ViewSettings& settings);

// The resolution a map's name gives: the number after its last "(", or 0.
int mapResolutionOf(const char* name);

// Replaces the number after the last "(" by n: "Clouds (0 km).map" with 144
// gives "Clouds (144 km).map". 0; 1 no "(" (the copy is unchanged); 2 no blank
// after the "(" (the destination is left empty).
int withMapResolution(const char* name, char* destination, std::size_t destinationSize, int n);

// Replaces the theme word of a map path: "...\Photographic (10 km).map" with
// "Urban" gives "...\Urban (10 km).map". Empty without "(" or a separator.
void withMapTheme(const char* path, const char* theme, char* destination, std::size_t destinationSize);

// Names of the day maps in a folder: colour maps wider than a preview, in
// the order the folder lists them, without the ".map" extension.
std::vector<std::string> listDayMaps(const char* folder);
