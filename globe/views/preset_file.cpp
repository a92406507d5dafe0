/*
 * Reads, writes and lists the view files in the program folder; a preset is one ViewSettings
 * record stored as raw bytes with its version at the start. Loading works on a local copy and
 * hands it over only after the version and record checks. Saving goes through one writer that
 * replaces the file whole and carries over bytes behind the record. The path builder, the writer
 * and the listing take the extension, path or size from the caller, so they aren't tied to
 * presets.
 */
#include "globe/views/preset_file.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "globe/engine/buffered_file.h"
#include "globe/engine/program_folder.h"
#include "globe/engine/view_record_check.h"
#include "platform/file.h"

namespace {

constexpr std::int32_t kRecordSize = sizeof(ViewSettings);
// Only the version is read while listing.
constexpr std::int32_t kListingWindow = 256;
// A longer file's tail is kept up to this size; beyond it the file is no
// view file anyone made.
constexpr std::size_t kMaxKeptViewFile = std::size_t{1} << 24;

// Starts from the default wallpaper settings and changes only the fields below. The map name is
// cleared in full first, so that no rest of a longer name stays behind the new one in the saved
// bytes.
ViewSettings firstReleaseLook() {
    ViewSettings s = defaultOutputSettings(OUTPUT_WALLPAPER);
    std::memset(s.mapName, 0, sizeof s.mapName);
    std::strcpy(s.mapName, "Scientific (10 km)");
    s.sunlightEffect = 0;
    s.nightLights = 100;
    s.colorization = 90;
    s.nightColour = makeColourRef(60, 110, 190);
    s.nightBrightness = -30;
    s.nightContrast = 50;
    s.nightSaturation = 0;
    s.transitionAtEquator = 60;
    s.transitionAtPoles = 90;
    s.clouds = 0;
    return s;
}

// Compares without regard to case. The final test catches a prefix: "oc" and "ocp" agree as far as
// the loop goes, but only one has ended. The casts are needed because tolower is undefined for
// negative char values.
bool sameExtension(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

// A file that can't be opened or is too short for a version counts as no preset and stays out of
// the list.
bool readsAsPreset(const std::string& path) {
    BufferedFile file;
    if (file.openFile(path.c_str(), false, kListingWindow) != 0) return false;
    float version = 0;
    return file.readAt(0, &version, sizeof version) == 0 && isPresetVersion(version);
}

}  // namespace

const std::vector<BuiltInPreset>& builtInPresets() {
    static const std::vector<BuiltInPreset> presets = {
        {"Default Map View", defaultOutputSettings(OUTPUT_WALLPAPER)},
        {"Default Globe View", defaultOutputSettings(OUTPUT_SCREENSAVER)},
        {"Map Only", defaultMapPreviewSettings()},
        {"Orbiscape 1.0", firstReleaseLook()},
    };
    return presets;
}

// The folder must end in its separator, as none is added. A path that would not fit kPathCapacity
// with its terminator comes back empty, which callers must test.
std::string viewFilePath(const std::string& folder, const std::string& name, const char* extension) {
    std::string path = folder + name + "." + extension;
    return path.size() < static_cast<std::size_t>(kPathCapacity) ? path : std::string();
}

platform::WholeFileWrite writeViewFile(const std::string& path, const void* record, std::size_t size) {
    std::vector<std::uint8_t> old;
    // Keeps what follows the record in an existing longer file: with a 500-byte record and a
    // 700-byte file, bytes 500 to 699 are written again behind the new record. If the old file
    // can't be read within the limit, only the record is written.
    const bool longer = platform::readWholeFile(path.c_str(), kMaxKeptViewFile, &old) && old.size() > size;
    const platform::FilePiece pieces[] = {{record, size},
                                          {longer ? old.data() + size : nullptr, longer ? old.size() - size : 0}};
    return platform::writeWholeFile(path.c_str(), pieces, 2);
}

void writeBuiltInPresets(const std::string& folder) {
    for (const BuiltInPreset& preset : builtInPresets()) {
        const std::string path = viewFilePath(folder, preset.name, kPresetExtension);
        if (!path.empty()) writeViewFile(path, &preset.record, kRecordSize);
    }
}

// Accepts each version from 2 up to but not including 3. -2.1 truncates to -2 and fails.
bool isPresetVersion(float version) {
    return std::isfinite(version) && std::trunc(version) == 2.0f;
}

// A different test from isPresetVersion, which the listing uses: version 1.0 can be loaded but
// isn't listed. NaN fails every comparison here and is refused.
bool isLoadablePresetVersion(float version) {
    return (version >= 0.0f && version <= kSavedPresetVersion) || version == -kSavedPresetVersion;
}

int loadPreset(const std::string& folder, const std::string& name, ViewSettings& record) {
    const std::string path = viewFilePath(folder, name, kPresetExtension);
    BufferedFile file;
    if (path.empty() || file.openFile(path.c_str(), false, kRecordSize) != 0) return PRESET_NOT_OPENED;
    ViewSettings loaded;
    if (file.readAt(0, &loaded, kRecordSize) != 0) return PRESET_NOT_READ;
    if (!isLoadablePresetVersion(loaded.version)) return PRESET_WRONG_VERSION;
    // Versions below 2 and -2.1 share today's layout; stored as they are, the
    // next start would refuse the page's record and fall back to the defaults.
    if (!isPresetVersion(loaded.version)) loaded.version = kViewSettingsVersion;
    if (checkViewRecord(loaded) == VIEW_RECORD_REFUSED) return PRESET_NOT_READ;
    // The only write to the caller's record, after the last check, so every error return leaves it
    // untouched.
    record = loaded;
    return PRESET_OK;
}

int savePreset(const std::string& path, const ViewSettings& record) {
    // The version is set on a copy; the caller's record keeps its own.
    ViewSettings saved = record;
    saved.version = kSavedPresetVersion;
    // Replaced whole: a full disk or a crash leaves the preset as it was.
    switch (writeViewFile(path, &saved, kRecordSize)) {
        case platform::WholeFileWrite::Written:
            return PRESET_OK;
        case platform::WholeFileWrite::CannotCreate:
            return PRESET_NOT_CREATED;
        default:
            return PRESET_NOT_WRITTEN;
    }
}

std::vector<std::string> listViewFiles(const std::string& folder, const char* extension) {
    std::vector<std::string> names;
    const bool presets = sameExtension(extension, kPresetExtension);
    for (const std::string& file : platform::listFolder(folder.c_str(), (std::string("*.") + extension).c_str())) {
        // The dot and a three-letter extension; anything shorter names nothing.
        if (file.size() <= 4) continue;
        // Only presets are opened to look at their version; files of other extensions are listed
        // by name alone.
        if (presets && !readsAsPreset(folder + file)) continue;
        // Cuts the dot and three letters: "a.ocp" becomes "a", the form viewFilePath takes.
        names.push_back(file.substr(0, file.size() - 4));
    }
    return names;
}
