#include "globe/engine/map_file.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "globe/engine/buffered_file.h"
#include "platform/file.h"

namespace {
constexpr std::int32_t kTrailerWindow = 1024;

void copyOut(const std::string& text, char* destination, std::size_t destinationSize) {
    if (destinationSize == 0) return;
    std::size_t length = std::min(text.size(), destinationSize - 1);
    std::memcpy(destination, text.data(), length);
    destination[length] = '\0';
}
}  // namespace

std::string mapFilePath(const std::string& folder, const char* mapName) {
    return folder + mapName + "." + kMapExtension;
}

bool readMapTrailer(const char* path, MapTrailer* trailer) {
    BufferedFile file;
    if (file.openFile(path, false, kTrailerWindow) != 0) return false;
    std::int64_t size = file.fileSize();
    if (size < static_cast<std::int64_t>(sizeof(MapTrailer)) || size > INT32_MAX) return false;
    return file.readAt(static_cast<std::int32_t>(size - sizeof(MapTrailer)), trailer, sizeof(MapTrailer)) == 0;
}

int readMapInfo(const std::string& folder, ViewSettings& settings) {
    char name[sizeof settings.mapName + 1] = {};
    std::memcpy(name, settings.mapName, sizeof settings.mapName);  // a stored name may lack its NUL
    MapTrailer trailer;
    if (!readMapTrailer(mapFilePath(folder, name).c_str(), &trailer)) return -1;
    settings.mapWidth = trailer.width;
    settings.mapHeight = trailer.height;
    return trailer.mapType;
}

int mapResolutionOf(const char* name) {
    const char* paren = std::strrchr(name, '(');
    return paren ? std::atoi(paren + 1) : 0;
}

int withMapResolution(const char* name, char* destination, std::size_t destinationSize, int n) {
    std::string text(name);
    std::size_t paren = text.rfind('(');
    if (paren == std::string::npos) {
        copyOut(text, destination, destinationSize);
        return 1;
    }
    std::size_t blank = text.find(' ', paren);
    if (blank == std::string::npos) {
        copyOut("", destination, destinationSize);
        return 2;
    }
    copyOut(text.substr(0, paren + 1) + std::to_string(n) + text.substr(blank), destination, destinationSize);
    return 0;
}

void withMapTheme(const char* path, const char* theme, char* destination, std::size_t destinationSize) {
    std::string text(path);
    std::size_t paren = text.rfind('(');
    std::size_t separator = std::string::npos;
    for (std::size_t i = text.size(); i-- > 0;) {
        if (platform::isPathSeparator(text[i])) {
            separator = i;
            break;
        }
    }
    if (paren == std::string::npos || separator == std::string::npos) {
        copyOut("", destination, destinationSize);
        return;
    }
    std::size_t restStart = paren > 0 ? paren - 1 : 0;  // keep the blank before "("
    copyOut(text.substr(0, separator + 1) + theme + text.substr(restStart), destination, destinationSize);
}

std::vector<std::string> listDayMaps(const char* folder) {
    std::string base(folder);
    if (!base.empty() && !platform::isPathSeparator(base.back())) base += platform::kPathSeparator;
    std::string pattern = std::string("*.") + kMapExtension;
    std::vector<std::string> names;
    for (const std::string& file : platform::listFolder(base.c_str(), pattern.c_str())) {
        MapTrailer trailer;
        if (!readMapTrailer((base + file).c_str(), &trailer)) continue;
        if (trailer.mapType != MAP_TYPE_COLOR || trailer.width <= kPreviewMapWidth) continue;
        names.push_back(file.substr(0, file.size() - 4));
    }
    return names;
}
