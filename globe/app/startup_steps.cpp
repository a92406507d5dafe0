#include "globe/app/startup_steps.h"

#include "globe/app/app_state.h"
#include "globe/app/map_progress_dialog.h"
#include "globe/cities/city_database.h"
#include "globe/engine/map_preparation.h"
#include "platform/file.h"

// These steps grow with their subsystems; until a subsystem exists its step
// has nothing to do and reports success.

ViewSettings mapPreviewSettings = mapPreviewDefaults;

void resetMapPreviewRecord() { mapPreviewSettings = mapPreviewDefaults; }

void writeBuiltInViewFiles() {}

void setUpCityFiles() { initCityDatabase(); }

int prepareMapFiles() { return prepareMaps(extractWithProgressDialog, nullptr); }

int writeStartImageIfNeeded() {
    if (programOptions.showOld && platform::fileExists(app.wallpaperImagePath.c_str())) return 0;
    return writeStartImage();
}

int writeStartImage() { return 0; }

void installDesktopOutputs() {}

void requestRenderJobs(int kind, int first, bool wait) {}

void requestFirstRenders() {}

void stopRenderJobs() {}

void startFirstCloudUpdate() {}

void restoreUserDesktop() {}

void removeTrayIcon() {}
