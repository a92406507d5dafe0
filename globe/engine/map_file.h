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

// True when a map name can only name a file in the program folder: 1 to 63
// characters before its NUL within `capacity` bytes, no path separator,
// drive, "..", wildcard or control character, no Windows device name, and
// no trailing dot or blank (Windows would drop them and open another file).
bool isPlainMapName(const char* name, std::size_t capacity);

// True when a trailer describes a map that fits 32-bit file positions:
// positive width and height, and pixels plus trailer within INT32_MAX bytes.
bool isSensibleMapTrailer(const MapTrailer& trailer);

// The length of a complete map file with this trailer; the trailer must be
// sensible.
std::int64_t mapFileLength(const MapTrailer& trailer);

// Reads the trailer from the last 12 bytes of a file; false for a missing
// file and for one whose trailer is not sensible or does not agree with the
// file's length (a map cut short by a kill, or damaged): such a map counts
// as missing everywhere.
bool readMapTrailer(const char* path, MapTrailer* trailer);

// A map, preview or cloud map that is all there (readMapTrailer).
bool isCompleteMapFile(const char* path);

// Where a map is written until it is complete; renamed to `finalPath` then,
// so that a map file under its own name is always whole. The name carries
// the process ("X.map.4711.tmp"), so that processes making the same map at
// once never write into one file; within a process one writer makes a map.
std::string temporaryMapPath(const std::string& finalPath);

// The name of the file that a folder's map makers take turns on.
inline constexpr char kMapLockFile[] = "Maps.lock";

// Held while the maps of a program folder (day maps, previews, cloud maps)
// are made: processes take turns, a newcomer waiting until the holder is
// done or gone, and then finds the maps it wanted complete. The threads of
// one process share one hold (they make different files), so holds nest.
class MapFolderLock {
public:
    explicit MapFolderLock(const std::string& folder);
    ~MapFolderLock();
    MapFolderLock(const MapFolderLock&) = delete;
    MapFolderLock& operator=(const MapFolderLock&) = delete;

private:
    std::string folder_;
};

// Puts a whole map written under its temporary name in place of `finalPath`
// in one step, waiting a while for a render that still holds the old map.
// Where a reader keeps the old map open, it is written over in place in an
// order that leaves a copy cut short incomplete by its trailer. The
// temporary file is gone afterwards; false when neither worked.
bool replaceMapFile(const std::string& temporaryPath, const std::string& finalPath);

// Stores the size of the record's day map in `folder` into it and returns
// the map type; -1 (record unchanged) when the name is not a plain map name
// or the map is missing or incomplete.
int readMapInfo(const std::string& folder, ViewSettings& settings);

// The resolution a map's name gives: the number after its last "(", or 0
// (also for a number beyond an int).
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
