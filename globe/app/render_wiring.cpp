#include "globe/app/render_wiring.h"

#include "common/program_support.h"
#include "globe/app/app_state.h"
#include "globe/app/main_dialog.h"
#include "globe/render/render_jobs.h"
#include "platform/clock.h"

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
    host.clock = platform::currentTime;
    host.progress = progress;
    host.currentPage = pageBeingEdited;
    host.pumpMessages = pumpMessages;
    setRenderHost(host);
}
