/*
 * Names, checks, locks and replaces the map files of a program folder. A file counts as a map only
 * when the trailer at its end is sensible and predicts the file's exact length; readMapTrailer
 * makes that test, and readMapInfo and listDayMaps rely on it. The in-place overwrite relies on it
 * too, by keeping the trailer invalid until the pixels are written. MapFolderLock shares one file
 * lock per folder among the threads of the process through a guarded table of counts. The
 * remaining functions edit the resolution or theme inside a map's name.
 */
#include "globe/engine/map_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "base/numeric_limits.h"
#include "globe/engine/buffered_file.h"
#include "platform/file.h"
#include "platform/file_lock.h"

namespace {
constexpr std::int32_t kTrailerWindow = 1024;

// Cuts text that does not fit and still ends it with a NUL: a destination of 8 bytes gets at most
// 7 characters. With size 0 nothing is written, not even the NUL.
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

bool isPlainMapName(const char* name, std::size_t capacity) {
    std::size_t length = 0;
    while (length < capacity && name[length]) ++length;
    // Reaching the capacity means no NUL was found, so a name that fills its whole field is
    // refused.
    if (length == 0 || length == capacity) return false;
    for (std::size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7F || std::strchr("/\\:*?\"<>|", c)) return false;
        // Two dots in a row are refused anywhere in the name, so "a..b" fails as well.
        if (c == '.' && i + 1 < length && name[i + 1] == '.') return false;
    }
    if (name[0] == '.' || name[length - 1] == '.' || name[length - 1] == ' ') return false;
    // Windows opens a device for these names whatever follows a dot or blank.
    std::size_t stem = 0;
    while (stem < length && name[stem] != '.' && name[stem] != ' ') ++stem;
    // Five zeroed bytes keep a stem of four characters terminated for strcmp.
    char upper[5] = {};
    // Only the part before the first dot or blank counts, in any case: "con (10 km)" and "Com1.x"
    // are refused, while "Cone" and "COM" pass.
    if (stem == 3 || stem == 4) {
        for (std::size_t i = 0; i < stem; ++i)
            upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
        for (const char* device : {"CON", "PRN", "AUX", "NUL"})
            if (std::strcmp(upper, device) == 0) return false;
        if (stem == 4 && (std::strncmp(upper, "COM", 3) == 0 || std::strncmp(upper, "LPT", 3) == 0) &&
            upper[3] >= '0' && upper[3] <= '9')
            return false;
    }
    return true;
}

bool isSensibleMapTrailer(const MapTrailer& trailer) {
    if (trailer.width <= 0 || trailer.height <= 0) return false;
    // Two positive 32-bit numbers multiply without overflow in 64 bits, but three times that
    // product might not fit. The limit is therefore divided by the bytes per pixel instead.
    std::int64_t pixels = static_cast<std::int64_t>(trailer.width) * trailer.height;
    return pixels <=
           (kLargestFilePosition - static_cast<std::int64_t>(sizeof(MapTrailer))) / bytesPerMapPixel(trailer.mapType);
}

// A 300 x 150 colour map takes 300 * 150 * 3 + 12 = 135012 bytes.
std::int64_t mapFileLength(const MapTrailer& trailer) {
    return static_cast<std::int64_t>(trailer.width) * trailer.height * bytesPerMapPixel(trailer.mapType) +
           static_cast<std::int64_t>(sizeof(MapTrailer));
}

bool readMapTrailer(const char* path, MapTrailer* trailer) {
    BufferedFile file;
    if (file.openFile(path, false, kTrailerWindow) != 0) return false;
    std::int64_t size = file.fileSize();
    // The lower bound keeps the read position below from going negative, the upper one keeps it
    // within 32 bits.
    if (size < static_cast<std::int64_t>(sizeof(MapTrailer)) || size > kLargestFilePosition) return false;
    MapTrailer read;
    if (file.readAt(static_cast<std::int32_t>(size - sizeof(MapTrailer)), &read, sizeof read) != 0) return false;
    // The order matters: mapFileLength may only be asked about a sensible trailer. The caller's
    // trailer is written only after both tests pass.
    if (!isSensibleMapTrailer(read) || mapFileLength(read) != size) return false;
    *trailer = read;
    return true;
}

bool isCompleteMapFile(const char* path) {
    MapTrailer trailer;
    return readMapTrailer(path, &trailer);
}

std::string temporaryMapPath(const std::string& finalPath) {
    return finalPath + "." + std::to_string(platform::currentProcessId()) + ".tmp";
}

namespace {
// One entry per folder string: the number of MapFolderLock objects alive for it and the file lock
// they share.
struct FolderHold {
    int count = 0;
    platform::FileLock lock;
};
// Both objects are never deleted, so a MapFolderLock destroyed while the program exits still finds
// them.
std::mutex& holdsGuard = *new std::mutex;
std::map<std::string, FolderHold>& holds = *new std::map<std::string, FolderHold>;
}  // namespace

// The first holder takes the file lock with holdsGuard still held, so no other thread can raise
// the count and go on before that call has returned. Threads locking other folders wait for the
// guard meanwhile.
MapFolderLock::MapFolderLock(const std::string& folder) : folder_(folder) {
    std::lock_guard<std::mutex> guard(holdsGuard);
    FolderHold& hold = holds[folder_];
    // A folder that cannot hold the lock file cannot hold maps either: the
    // work then goes ahead and meets that failure itself.
    if (hold.count++ == 0) hold.lock.lock((folder_ + kMapLockFile).c_str());
}

MapFolderLock::~MapFolderLock() {
    std::lock_guard<std::mutex> guard(holdsGuard);
    FolderHold& hold = holds[folder_];
    // There is no explicit unlock: the shared FileLock goes away with its entry when the last
    // holder leaves.
    if (--hold.count == 0) holds.erase(folder_);
}

namespace {
// Writes the map of `temporaryPath` over the one at `finalPath` in place, for
// a reader that holds the old map open, which no replacement gets past on
// Windows. The old trailer is spoilt first and the new one written last, so
// that a copy cut short by a kill never passes for a whole map: the next
// preparation makes it again.
bool overwriteMapInPlace(const std::string& temporaryPath, const std::string& finalPath) {
    platform::File in(temporaryPath.c_str(), platform::OpenMode::Read);
    platform::File out(finalPath.c_str(), platform::OpenMode::ReadWriteKeep);
    if (!in || !out) return false;
    constexpr std::int64_t kTrailerSize = sizeof(MapTrailer);
    const std::int64_t newSize = platform::fileSize(in.get());
    const std::int64_t oldSize = platform::fileSize(out.get());
    if (newSize < kTrailerSize || oldSize < 0) return false;
    // Zero bytes make a trailer of width 0, which isSensibleMapTrailer refuses.
    const char spoilt[kTrailerSize] = {};
    // The flush comes before any pixel is overwritten, so that the spoiling is handed on ahead of
    // the new data. A file shorter than a trailer is already incomplete and needs no spoiling.
    if (oldSize >= kTrailerSize &&
        (!platform::seekFile(out.get(), oldSize - kTrailerSize) ||
         platform::writeFile(out.get(), spoilt, kTrailerSize) != kTrailerSize || !platform::flushFile(out.get())))
        return false;
    // Writing the spoilt trailer left the output near its end; both files must start from 0 for
    // the copy.
    if (!platform::seekFile(in.get(), 0) || !platform::seekFile(out.get(), 0)) return false;
    std::vector<char> chunk(std::size_t{1} << 16);
    for (std::int64_t left = newSize - kTrailerSize; left > 0;) {
        // The pixels go over in pieces of up to 65536 bytes: the 135000 pixel bytes of a colour
        // preview take two full pieces and one of 3928.
        const auto piece = static_cast<std::int32_t>(std::min<std::int64_t>(left, std::int64_t(chunk.size())));
        if (platform::readFile(in.get(), chunk.data(), piece) != piece ||
            platform::writeFile(out.get(), chunk.data(), piece) != piece)
            return false;
        left -= piece;
    }
    char trailer[kTrailerSize];
    // The chain keeps the order: pixels flushed, trailer written, file cut right behind it, all
    // flushed. Without the cut, a longer old map would leave its tail after the new trailer, and
    // the length test would fail.
    return platform::flushFile(out.get()) && platform::readFile(in.get(), trailer, kTrailerSize) == kTrailerSize &&
           platform::writeFile(out.get(), trailer, kTrailerSize) == kTrailerSize && platform::setEndOfFile(out.get()) &&
           platform::flushFile(out.get());
}
}  // namespace

bool replaceMapFile(const std::string& temporaryPath, const std::string& finalPath) {
    // Windows does not replace a map that a render has mapped into memory; a
    // frame holds it for a fraction of a second, and replaceFile waits for a
    // while by itself. A map that a reader keeps open for longer is written
    // over in place.
    constexpr int kAttempts = 2;
    bool replaced = false;
    for (int attempt = 0; !replaced && attempt < kAttempts; ++attempt)
        replaced = platform::replaceFile(temporaryPath.c_str(), finalPath.c_str());
    if (!replaced) replaced = overwriteMapInPlace(temporaryPath, finalPath);
    // Runs after failure too, so a map that could not be put in place has to be made again.
    platform::deleteFile(temporaryPath.c_str());
    return replaced;
}

int readMapInfo(const std::string& folder, ViewSettings& settings) {
    // The extra zero byte ends a name that fills the field, which isPlainMapName then refuses
    // because it is given the field's own size.
    char name[sizeof settings.mapName + 1] = {};
    std::memcpy(name, settings.mapName, sizeof settings.mapName);  // a stored name may lack its NUL
    if (!isPlainMapName(name, sizeof settings.mapName)) return -1;
    MapTrailer trailer;
    if (!readMapTrailer(mapFilePath(folder, name).c_str(), &trailer)) return -1;
    settings.mapWidth = trailer.width;
    settings.mapHeight = trailer.height;
    return trailer.mapType;
}

int mapResolutionOf(const char* name) {
    const char* paren = std::strrchr(name, '(');
    if (!paren) return 0;
    // strtol reports what atoi would overflow on.
    errno = 0;
    // strtol stops at the first character that is no digit: "Clouds (144 km).map" gives 144, and
    // "(" without a number gives 0. The range test matters where long is wider than int.
    long value = std::strtol(paren + 1, nullptr, 10);
    return errno == ERANGE || value < INT_MIN || value > INT_MAX ? 0 : static_cast<int>(value);
}

int withMapResolution(const char* name, char* destination, std::size_t destinationSize, int n) {
    std::string text(name);
    std::size_t paren = text.rfind('(');
    if (paren == std::string::npos) {
        copyOut(text, destination, destinationSize);
        return 1;
    }
    // The search starts at the "(", so blanks earlier in the name are left alone. Everything
    // between the two is replaced, whether it is a number or not.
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
    // The index is unsigned, so it is tested before it is decreased; the loop ends cleanly after
    // element 0.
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
    // An empty folder stays empty, so the bare file names are opened relative to the current
    // directory.
    if (!base.empty() && !platform::isPathSeparator(base.back())) base += platform::kPathSeparator;
    std::string pattern = std::string("*.") + kMapExtension;
    std::vector<std::string> names;
    for (const std::string& file : platform::listFolder(base.c_str(), pattern.c_str())) {
        MapTrailer trailer;
        if (!readMapTrailer((base + file).c_str(), &trailer)) continue;
        // Previews are colour maps in the same layout, so only their width of 300 tells them from
        // day maps.
        if (trailer.mapType != MAP_TYPE_COLOR || trailer.width <= kPreviewMapWidth) continue;
        // Four characters are the dot and kMapExtension; a longer extension needs this number
        // changed.
        names.push_back(file.substr(0, file.size() - 4));
    }
    return names;
}
