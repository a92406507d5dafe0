#include "globe/app/startup_steps.h"

#include "globe/app/app_state.h"
#include "globe/app/desktop_outputs.h"
#include "globe/app/main_dialog.h"
#include "globe/app/map_progress_dialog.h"
#include "globe/cities/city_database.h"
#include "globe/engine/map_preparation.h"
#include "platform/file.h"

// These steps grow with their subsystems; until a subsystem exists its step
// has nothing to do and reports success.

void resetMapPreviewRecord() { mapPreviewSettings = mapPreviewDefaults; }

void writeBuiltInViewFiles() {}

void setUpCityFiles() { initCityDatabase(); }

int prepareMapFiles() { return prepareMaps(extractWithProgressDialog, nullptr); }

int writeStartImageIfNeeded() {
    if (programOptions.showOld && platform::fileExists(app.wallpaperImagePath.c_str())) return 0;
    return writeStartImage();
}

namespace {
int pageBeingEdited() { return currentPage; }
}  // namespace

void connectRenderJobs() {
    renderHost.wallpaperImagePath = app.wallpaperImagePath;
    renderHost.screenSaverImagePath = app.screenSaverImagePath;
    renderHost.outputWidth = app.outputWidth;
    renderHost.outputHeight = app.outputHeight;
    renderHost.currentPage = pageBeingEdited;
    renderHost.pumpMessages = pumpMessages;
}

void setRenderProgressSink(const ProgressSink* sink) { progressSink.store(sink); }

void installDesktopOutputs() { installDesktopOutputsAtStart(); }

void requestFirstRenders() {
    renderRequested[OUTPUT_WALLPAPER].store(1);
    renderRequested[OUTPUT_SCREENSAVER].store(1);
}

// Every render polls its abort flag after each pixel, so a few rounds are
// plenty; the bound keeps a stuck disk from holding the shutdown forever.
void stopRenderJobs() { stopAllRenderJobs(100); }

void startFirstCloudUpdate() {}

void restoreUserDesktop() { restoreUserOutputs(); }

void removeTrayIcon() {}
