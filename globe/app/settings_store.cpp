#include "globe/app/settings_store.h"

#include <cmath>
#include <cstring>

#include "common/autostart.h"
#include "common/program_support.h"
#include "common/registry.h"
#include "common/win32_handles.h"
#include "globe/app/app_state.h"
#include "globe/app/cloud_wiring.h"
#include "globe/app/main_dialog.h"
#include "globe/controls/dialog_arithmetic.h"
#include "globe/engine/view_record_check.h"
#include "globe/engine/view_settings.h"
#include "globe/views/camera_path_file.h"
#include "globe/views/preset_file.h"

namespace {
// A longer "CloudURL" is no address the download takes; it is left unread.
constexpr DWORD kCloudUrlCapacity = 2049;
const char* const kRecordValues[OUTPUT_COUNT] = {"Options0", "Options1"};

// Only an edited registry holds these outside their ranges; the scheduler
// divides by the interval and the zoom slider cannot show a zoom of 0.
void keepEditableFieldsInRange(ViewSettings& record) {
    record.interval = safeInterval(record.interval);
    if (!(record.zoom >= 0.01)) record.zoom = 0.01;
    if (record.zoom > 2.0) record.zoom = 2.0;
}
}  // namespace

int loadSettings() {
    app.outputSettings[OUTPUT_WALLPAPER] = defaultOutputSettings(OUTPUT_WALLPAPER);
    app.outputSettings[OUTPUT_SCREENSAVER] = defaultOutputSettings(OUTPUT_SCREENSAVER);
    app.options = ProgramOptions{};
    app.cloudUrl.clear();
    currentPage = OUTPUT_WALLPAPER;
    app.mapPreviewSettings = defaultMapPreviewSettings();
    // At every start, so that the built-in files are always there as shipped.
    writeBuiltInPresets(programSupport.dataDir);
    writeBuiltInCameraPaths(programSupport.dataDir);

    ScopedRegKey key;
    if (!registry::openKeyForReading(kSettingsKey, key.receive())) return kErrorSettingsKey;
    for (int output = 0; output < OUTPUT_COUNT; ++output) {
        ViewSettings scratch;
        // The registry can be edited: a record is clamped into its ranges, or
        // refused (the defaults stay) when its version or map name is unusable.
        if (registry::readExactBinary(key.get(), kRecordValues[output], &scratch, sizeof scratch) &&
            checkViewRecord(scratch) != VIEW_RECORD_REFUSED) {
            keepEditableFieldsInRange(scratch);
            app.outputSettings[output] = scratch;
        }
    }
    for (const ProgramOptionField& option : kProgramOptionFields)
        registry::readExactBinary(key.get(), option.registryName, &(app.options.*option.field), sizeof(std::int32_t));
    char url[kCloudUrlCapacity] = "";
    app.cloudUrl = registry::readString(key.get(), kCloudUrlValue, url, sizeof url) ? url : "";
    return 0;
}

int saveSettings() {
    {
        ScopedRegKey key;
        if (!registry::createKey(kSettingsKey, kProductName, key.receive())) return kErrorSettingsKey;
        for (int output = 0; output < OUTPUT_COUNT; ++output)
            registry::writeBinary(key.get(), kRecordValues[output], &app.outputSettings[output], sizeof(ViewSettings));
        for (const ProgramOptionField& option : kProgramOptionFields)
            registry::writeBinary(key.get(), option.registryName, &(app.options.*option.field), sizeof(std::int32_t));
        // No value stands for the default picture, which follows "CloudServer".
        if (app.cloudUrl.empty()) {
            registry::deleteValue(key.get(), kCloudUrlValue);
        } else {
            registry::writeString(key.get(), kCloudUrlValue, app.cloudUrl.c_str());
        }
    }
    bool anyOutputActive = app.outputSettings[OUTPUT_WALLPAPER].active || app.outputSettings[OUTPUT_SCREENSAVER].active;
    return setAutostartShortcut(kOrbiscapeAutostart, programSupport.programDir.c_str(), anyOutputActive);
}
