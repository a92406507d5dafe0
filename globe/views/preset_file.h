#pragma once
// Preset files: one whole view record per file, "<name>.ocp" in the program
// folder. The program writes its four built-in presets there at every start,
// and the user saves and deletes others from the Preset dialog.

#include <string>
#include <vector>

#include "globe/engine/view_settings.h"
#include "platform/file.h"

inline constexpr char kPresetExtension[] = "ocp";
// What a saved preset carries as its version; the built-in ones carry 2.0.
inline constexpr float kSavedPresetVersion = 2.1f;

enum PresetResult : int {
    PRESET_OK = 0,
    PRESET_NOT_OPENED = 51,
    // The whole record could not be read, or it names a map that is no plain
    // file name of the program folder.
    PRESET_NOT_READ = 52,
    PRESET_NOT_CREATED = 53,
    PRESET_NOT_WRITTEN = 54,
    PRESET_WRONG_VERSION = 61,
};

struct BuiltInPreset {
    const char* name;
    ViewSettings record;
};
// "Default Map View", "Default Globe View", "Map Only", "Orbiscape 1.0".
const std::vector<BuiltInPreset>& builtInPresets();

// The folder path ends in a separator. Errors are ignored: a built-in preset
// that cannot be written is simply missing from the list.
void writeBuiltInPresets(const std::string& folder);

// The preset's name is the file name without its extension. `record` changes
// only on PRESET_OK, and then as a whole: a record from the file that is
// loaded is checked and brought into its ranges first.
int loadPreset(const std::string& folder, const std::string& name, ViewSettings& record);
// Writes `record` with version 2.1 over the first 1240 bytes of the file at
// `path`; a longer file keeps its tail. PRESET_OK, _NOT_CREATED, _NOT_WRITTEN.
int savePreset(const std::string& path, const ViewSettings& record);

// Whether a preset file of this version is offered in the list.
bool isPresetVersion(float version);
// Whether a preset file of this version may be loaded: 0 to 2.1, or -2.1.
bool isLoadablePresetVersion(float version);

// The names of the program folder's files "*.<extension>", in directory
// order, without their extensions. For preset files only those whose first
// four bytes pass isPresetVersion.
std::vector<std::string> listViewFiles(const std::string& folder, const char* extension);

// "<folder><name>.<extension>", or "" when it would not fit a 260-character path.
std::string viewFilePath(const std::string& folder, const std::string& name, const char* extension);

// Replaces the file whole with the record at its start: a full disk or a
// crash leaves the file as it was. The tail of a longer file is kept, as
// writing the record over its first bytes always kept it.
platform::WholeFileWrite writeViewFile(const std::string& path, const void* record, std::size_t size);
