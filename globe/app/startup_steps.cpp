#include "globe/app/startup_steps.h"

#include "common/program_support.h"
#include "globe/app/app_state.h"
#include "globe/app/main_dialog.h"
#include "globe/app/map_progress_dialog.h"
#include "globe/cities/dst_rules.h"
#include "globe/render/map_preparation.h"
#include "platform/clock.h"
#include "platform/file.h"

// These steps grow with their subsystems; until a subsystem exists its step
// has nothing to do and reports success.

void resetMapPreviewRecord() {
    app.mapPreviewSettings = defaultMapPreviewSettings();
}

void writeBuiltInViewFiles() {}

void setUpCityFiles() {
    decideFebruaryLength(platform::currentTime());
}

int prepareMapFiles() {
    RenderContext context{programSupport.programDir, platform::currentTime(), app.options, nullptr};
    return prepareMaps(context, extractWithProgressDialog, nullptr);
}

int writeStartImageIfNeeded() {
    if (app.options.showOld && platform::fileExists(app.wallpaperImagePath.c_str())) return 0;
    return writeStartImage();
}

namespace {
int pageBeingEdited() {
    return currentPage;
}
}  // namespace

void connectRenderJobs(const ProgressSink* progress) {
    RenderHost host;
    host.programFolder = programSupport.programDir;
    host.wallpaperImagePath = app.wallpaperImagePath;
    host.screenSaverImagePath = app.screenSaverImagePath;
    host.outputWidth = app.outputWidth;
    host.outputHeight = app.outputHeight;
    host.outputSettings = app.outputSettings;
    host.mapPreviewSettings = &app.mapPreviewSettings;
    host.options = &app.options;
    host.progress = progress;
    host.currentPage = pageBeingEdited;
    host.pumpMessages = pumpMessages;
    setRenderHost(host);
}

void installDesktopOutputs() {}

void requestFirstRenders() {
    renderRequested[OUTPUT_WALLPAPER].store(1);
    renderRequested[OUTPUT_SCREENSAVER].store(1);
}

// Every render polls its abort flag after each pixel, so a few rounds are
// plenty; the bound keeps a stuck disk from holding the shutdown forever.
void stopRenderJobs() {
    stopAllRenderJobs(100);
}

void startFirstCloudUpdate() {}

void restoreUserDesktop() {}

void removeTrayIcon() {}
